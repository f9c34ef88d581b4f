#pragma once

#include "files/textencoding.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillmark {

class EditorControl;
class Form2;
class Prompts;
class SeparatorLine;

// The main window: the document editor, the step list, the step-type list
// with Insert, the entry panel for a new step's body, and the file, action
// and list buttons.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(Prompts &prompts, QWidget *parent = nullptr);
    ~Form1() override;

    // Rebuilds the step list and the line table from the document.
    void ReloadList();
    // Remove the document's header lines / put a block composed from the
    // header dialog's values in front of the document.
    void ClearHeader();
    void Generate();

    EditorControl *readme() const { return m_readme; }
    EditorControl *newField() const { return m_NewField; }
    // The header dialog while it is loaded, else null.
    Form2 *headerDialog() const;

    const QString &savedText() const { return SavedText; }
    qint32 marginWidth() const { return MarginWidth; }
    const QList<qint32> &stepLines() const { return StepLines; }
    TextEncoding documentEncoding() const { return m_encoding; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectSignals();
    void applyIdleLayout(bool includingCancelButton);
    void applyComposingLayout();
    void refitMargin(EditorControl &editor);

    void insertClicked();
    void addClicked();
    void cancelClicked();
    void renumberClicked();
    void openClicked();
    void saveClicked();
    void createHeadersClicked();
    void nodeClicked(QTreeWidgetItem *node);
    void ShowLine(qint32 line);

    Prompts &m_prompts;

    QTreeWidget *m_TreeList = nullptr;
    EditorControl *m_readme = nullptr;
    SeparatorLine *m_Line3 = nullptr;
    QLineEdit *m_NewType = nullptr;
    EditorControl *m_NewField = nullptr;
    QPushButton *m_AddButton = nullptr;
    QPushButton *m_CancelButton = nullptr;
    SeparatorLine *m_Line1 = nullptr;
    SeparatorLine *m_Line2 = nullptr;
    QGroupBox *m_Frame1 = nullptr;
    QPushButton *m_Openbtn = nullptr;
    QPushButton *m_Savebtn = nullptr;
    QGroupBox *m_Frame2 = nullptr;
    QPushButton *m_Command2 = nullptr;
    QPushButton *m_Open_Header = nullptr;
    QGroupBox *m_Frame3 = nullptr;
    QPushButton *m_Command3 = nullptr;
    QPushButton *m_Command1 = nullptr;
    QComboBox *m_Options = nullptr;

    QPointer<Form2> m_Form2;

    QString SavedText;
    // Line of step n at index n; index 0 is unused. Grows with the list.
    QList<qint32> StepLines;
    qint32 MarginWidth = 0;
    TextEncoding m_encoding = TextEncoding::Windows1252;
    // Set by ClearHeader when it changed the text, so that the Generate that
    // follows joins it into one undo step.
    bool m_joinNextGenerate = false;
};

} // namespace quillmark
