#pragma once

#include "editor/editorcontrol.h"
#include "ui/textsearch.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace quillmark {

// Find and replace, as a bar beneath the document: match case, whole words,
// regular expressions (per line), wrap around and the count of matches. It
// searches the editor it was opened for: the document, or the entry box
// while a step is composed. Replace All is one undo step.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QWidget *parent);

    // Shows the bar for the editor, with the replace row or without, the
    // editor's one-line selection as the pattern, and the focus in the field.
    void open(EditorControl *target, bool withReplace);
    void close();

    // Select the next or previous match in the target; false when there is
    // none (the bar says why).
    bool findNext();
    bool findPrevious();
    // Replaces the selected match and goes to the next one.
    void replaceOne();
    qsizetype replaceAll();

    EditorControl *target() const { return m_target.data(); }
    SearchOptions options() const;
    // Matches in the whole target, as counted last (after a short pause
    // following each change), and what the bar says of them.
    qsizetype matchCount() const { return m_count; }
    QString countText() const;
    // Counts now instead of after the pause.
    void countNow();

    QSize sizeHint() const override;

signals:
    // After the bar was closed, so the focus can go back to the editor.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool find(bool backward);
    void scheduleCount();
    // Counts on a thread of its own for a large text (the result comes back
    // later, unless a newer count was started), else at once.
    void countSoon();
    void showCount(const MatchCount &count);
    bool findFrom(qsizetype position);
    void selectInTarget(qsizetype position, qsizetype length);
    void say(const QString &text);

    QPointer<EditorControl> m_target;
    QLineEdit *m_findText = nullptr;
    QLineEdit *m_replaceText = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_wholeWords = nullptr;
    QCheckBox *m_regularExpression = nullptr;
    QCheckBox *m_wrapAround = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_replaceAll = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_countTimer = nullptr;
    // Where typing in the field searches from: the caret when the bar opened,
    // then the match that Next or Previous went to.
    qsizetype m_searchStart = 0;
    quint64 m_countRound = 0; // the count whose result is wanted
    qsizetype m_count = 0;
    qsizetype m_current = 0; // 1-based number of the selected match, 0 when none
    QString m_message;       // said instead of the count (an error, "Replaced 3")
};

} // namespace quillmark
