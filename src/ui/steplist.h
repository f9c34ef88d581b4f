#pragma once

#include <QTreeWidget>

namespace quillmark {

// The step list: one entry per step of the document. A click on an entry, a
// move of the current entry with the keyboard, and Enter on it each ask for
// that entry's step to be shown; the window does the showing.
class StepList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit StepList(QWidget *parent);

signals:
    void stepChosen(QTreeWidgetItem *node);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace quillmark
