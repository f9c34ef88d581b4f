/*
 * Runs the main window: it builds the controls at fixed positions in twips and turns clicks into
 * edits of the text in m_readme. Most edits take the whole text, pass it to a document function
 * and set the result back. A new step takes two clicks: insertClicked appends the marker and opens
 * the entry panel, then addClicked appends the body or cancelClicked restores SavedText.
 * ReloadList fills the list and StepLines, which nodeClicked needs to find a step's line. The
 * header dialog calls ClearHeader and then Generate, which share m_joinNextGenerate.
 */
#include "ui/form1.h"

#include "document/composition.h"
#include "document/headerblock.h"
#include "document/renumber.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "editor/nowrapmargin.h"
#include "editor/twips.h"
#include "files/readmefile.h"
#include "ui/appicon.h"
#include "ui/dialogfont.h"
#include "ui/form2.h"
#include "ui/prompts.h"
#include "ui/separatorline.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <limits>

namespace quillmark {

namespace {

const QString kAppTitle = QStringLiteral("Quillmark");
const QString kFileFilter = QStringLiteral("Text (*.txt)");
const QString kLinePrompt = QStringLiteral("Line? If unknown leave blank");
const QString kSaveFailed = QStringLiteral("There has been a error!");
const QString kFindType = QStringLiteral("FIND");

// Heights of m_readme in twips, measured from its top at 120. Idle, it ends at 6615, above the
// frames at 6840; while composing it ends at 4335, which leaves room for the entry panel, whose
// first box starts at 4560.
constexpr int kReadmeIdleHeight = 6495;
constexpr int kReadmeComposingHeight = 4215;

// Passes args first and the parent last, the order in which Qt widgets take them, so a caption
// goes at the end of the call. The parent owns the control, and the geometry is relative to it:
// buttons inside a frame count from the frame's corner.
template <typename W, typename... Args>
W *makeControl(QWidget *parent, const char *name, QRect geometry, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *button = makeControl<QPushButton>(parent, name, geometry, caption);
    button->setAutoDefault(false);
    return button;
}

} // namespace

Form1::Form1(Prompts &prompts, QWidget *parent) : QWidget(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kAppTitle);
    setWindowIcon(appIcon());
    // Fixed single border without a maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twipsToPixels(9675), twipsToPixels(8040));
    setFont(dialogFont());

    createControls();
    connectSignals();

    // Load: the nine step types with none chosen, then the idle layout.
    for (const QString &type : StepTypes())
        m_Options->addItem(type);
    // A combo box selects its first item when it is filled, so the choice has to be cleared
    // afterwards. insertClicked takes the empty current text to mean that no type was chosen.
    m_Options->setCurrentIndex(-1);
    applyIdleLayout(false);
}

Form1::~Form1()
{
    // The dialog has no parent widget that would delete it. If it was closed it has already
    // deleted itself and the QPointer is null, which delete accepts.
    delete m_Form2.data();
}

Form2 *Form1::headerDialog() const
{
    return m_Form2.data();
}

void Form1::createControls()
{
    m_TreeList = makeControl<QTreeWidget>(this, "TreeList", twipsRect(0, 120, 2535, 7815));
    m_TreeList->setHeaderHidden(true);
    m_TreeList->setRootIsDecorated(false);
    m_TreeList->setUniformRowHeights(true);

    m_readme =
        makeControl<EditorControl>(this, "readme", twipsRect(2640, 120, 6975, kReadmeIdleHeight));

    m_Line3 = new SeparatorLine(palette().color(QPalette::WindowText), this);
    m_Line3->setObjectName(QStringLiteral("Line3"));
    m_Line3->placeTwips(2640, 9600, 4440);

    m_NewType = makeControl<QLineEdit>(this, "NewType", twipsRect(2640, 4560, 6975, 285));
    // The default limit of a QLineEdit is 32767 characters; without this a longer marker would be
    // cut when insertClicked shows it.
    m_NewType->setMaxLength(std::numeric_limits<int>::max());
    m_NewField = makeControl<EditorControl>(this, "NewField", twipsRect(2640, 4920, 6975, 1335));
    m_AddButton = makeButton(this, "AddButton", tr("Add"), twipsRect(5520, 6360, 855, 255));
    m_CancelButton =
        makeButton(this, "CancelButton", tr("Cancel"), twipsRect(6360, 6360, 855, 250));
    m_CancelButton->setVisible(false);

    // A two-tone separator between the editor area and the frames.
    m_Line1 = new SeparatorLine(palette().color(QPalette::WindowText), this);
    m_Line1->setObjectName(QStringLiteral("Line1"));
    m_Line1->placeTwips(2520, 9600, 6710);
    m_Line2 = new SeparatorLine(QColor(192, 192, 192), this);
    m_Line2->setObjectName(QStringLiteral("Line2"));
    m_Line2->placeTwips(2520, 9600, 6720);

    m_Frame1 =
        makeControl<QGroupBox>(this, "Frame1", twipsRect(2640, 6840, 1695, 1095), tr("File"));
    m_Openbtn = makeButton(m_Frame1, "Openbtn", tr("Open"), twipsRect(120, 240, 1455, 255));
    m_Savebtn = makeButton(m_Frame1, "Savebtn", tr("Save"), twipsRect(120, 600, 1455, 255));

    m_Frame2 =
        makeControl<QGroupBox>(this, "Frame2", twipsRect(4320, 6840, 3855, 1095), tr("Actions"));
    m_Command2 =
        makeButton(m_Frame2, "Command2", tr("Re-Number File"), twipsRect(480, 240, 1335, 255));
    m_Open_Header =
        makeButton(m_Frame2, "Open_Header", tr("Create Headers"), twipsRect(2040, 240, 1335, 255));

    m_Frame3 =
        makeControl<QGroupBox>(this, "Frame3", twipsRect(8160, 6840, 1335, 1095), tr("List"));
    m_Command3 = makeButton(m_Frame3, "Command3", tr("Refresh"), twipsRect(240, 360, 975, 495));

    // Insert and the step-type list belong to the window but lie over the
    // lower part of the "Actions" frame.
    m_Command1 = makeButton(this, "Command1", tr("Insert"), twipsRect(4440, 7440, 1095, 375));
    m_Options = makeControl<QComboBox>(this, "Options", twipsRect(5640, 7440, 2415, 315));
    m_Options->setEditable(false);
    m_Command1->raise();
    m_Options->raise();

    const QList<QWidget *> tabOrder = {
        m_TreeList, m_Command1, m_Options,  m_readme,   m_NewField,    m_NewType,     m_AddButton,
        m_Openbtn,  m_Savebtn,  m_Command2, m_Command3, m_Open_Header, m_CancelButton};
    // Each call puts the second widget right after the first, so the pairs have to be linked from
    // front to back.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void Form1::connectSignals()
{
    connect(m_Command1, &QPushButton::clicked, this, &Form1::insertClicked);
    connect(m_AddButton, &QPushButton::clicked, this, &Form1::addClicked);
    connect(m_CancelButton, &QPushButton::clicked, this, &Form1::cancelClicked);
    connect(m_Command2, &QPushButton::clicked, this, &Form1::renumberClicked);
    connect(m_Command3, &QPushButton::clicked, this, &Form1::ReloadList);
    connect(m_Openbtn, &QPushButton::clicked, this, &Form1::openClicked);
    connect(m_Savebtn, &QPushButton::clicked, this, &Form1::saveClicked);
    connect(m_Open_Header, &QPushButton::clicked, this, &Form1::createHeadersClicked);
    connect(m_TreeList, &QTreeWidget::itemClicked, this, &Form1::nodeClicked);
    connect(m_NewField, &EditorControl::changed, this, [this] { refitMargin(*m_NewField); });
}

// The constructor passes false because createControls has already hidden m_CancelButton; leaving
// the composing layout needs true.
void Form1::applyIdleLayout(bool includingCancelButton)
{
    m_NewField->setVisible(false);
    m_NewType->setVisible(false);
    m_readme->resize(m_readme->width(), twipsToPixels(kReadmeIdleHeight));
    m_Line3->setVisible(false);
    m_AddButton->setVisible(false);
    if (includingCancelButton)
        m_CancelButton->setVisible(false);
}

void Form1::applyComposingLayout()
{
    m_NewField->setVisible(true);
    m_NewType->setVisible(true);
    m_readme->resize(m_readme->width(), twipsToPixels(kReadmeComposingHeight));
    m_Line3->setVisible(true);
    m_AddButton->setVisible(true);
    m_CancelButton->setVisible(true);
}

// Both editors write to the same MarginWidth, so it holds the result for the one that was refitted
// last.
void Form1::refitMargin(EditorControl &editor)
{
    MarginWidth = RefitNoWrapMargin(editor);
}

void Form1::insertClicked()
{
    // Has to be taken before the first edit: cancelClicked puts this text back, and the step
    // number and the marker are computed from it, not from the editor, which holds an extra line
    // break by then.
    SavedText = m_readme->text();
    applyComposingLayout();
    QString lineReference;
    const QString type = m_Options->currentText();
    // With no type chosen the entry panel is already open, but no marker is appended and the
    // document stays as it was.
    if (type.isEmpty())
        return;

    const qint32 number = NextStepNumber(SavedText);
    // The line break that ends the old last line is in the editor while the
    // line prompt is open; the marker block follows as part of the same undo step.
    m_readme->setText(SavedText + kLineBreak.toString());
    // Only a FIND step asks for a line; for the other types lineReference stays empty.
    if (type == kFindType)
        lineReference = m_prompts.askLine(this, kAppTitle, kLinePrompt);
    const AppendedMarker appended = AppendStepMarker(SavedText, number, type, lineReference);
    // The new text is built from SavedText and replaces the interim one, so the line break set
    // above is not doubled. The second argument joins this edit to the one before, and a single
    // undo takes back both.
    m_readme->setText(appended.text, true);
    m_NewType->setText(appended.marker);
    m_readme->setSelStart(appended.text.size());
}

// The body is read before the fields are emptied, and the list is rebuilt after the text is set,
// since ReloadList reads the steps from the editor.
void Form1::addClicked()
{
    m_readme->setText(AppendStepBody(m_readme->text(), m_NewField->text()));
    refitMargin(*m_readme);
    applyIdleLayout(true);
    ReloadList();
    m_NewType->setText(QString());
    m_NewField->setText(QString());
}

// Replaces the whole text with the snapshot from insertClicked, so the marker and the line break
// before it go together.
void Form1::cancelClicked()
{
    applyIdleLayout(true);
    m_readme->setText(SavedText);
}

void Form1::renumberClicked()
{
    m_readme->setText(RenumberSteps(m_readme->text()));
    refitMargin(*m_readme);
}

void Form1::ReloadList()
{
    m_TreeList->clear();
    const StepIndex index = BuildStepIndex(m_readme->text());
    // Step numbers serve as indexes, so three steps need four slots. The table never shrinks; what
    // a longer list left behind is out of reach, because the nodes that led there were cleared
    // above. This relies on entry.number staying between 1 and index.size().
    if (StepLines.size() < index.size() + 1)
        StepLines.resize(index.size() + 1);

    QList<QTreeWidgetItem *> nodes;
    nodes.reserve(index.size());
    for (const StepIndexEntry &entry : index) {
        StepLines[entry.number] = entry.line;
        const QString number = QString::number(entry.number);
        // The label has to start with the number and a space, because nodeClicked parses it back:
        // a label starting with "12 " leads to StepLines[12].
        auto *node = new QTreeWidgetItem(QStringList{number + QLatin1Char(' ') + entry.title});
        node->setData(0, Qt::UserRole, QString(QLatin1Char('a') + number));
        nodes.append(node);
    }
    m_TreeList->addTopLevelItems(nodes);
}

void Form1::nodeClicked(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const QString text = node->text(0);
    bool ok = false;
    // The number ends at the first space, or at the end of the text if there is none. Text that is
    // no number, zero and anything beyond the table make the click do nothing.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const int n = QStringView(text).left(space < 0 ? text.size() : space).toInt(&ok);
    if (!ok || n < 1 || n >= StepLines.size())
        return;
    ShowLine(StepLines[n]);
}

void Form1::ShowLine(qint32 line)
{
    // The recorded line of the text, whatever wraps above it; a line that no
    // longer exists leaves the view and the selection alone.
    const qsizetype start = m_readme->lineStart(line);
    if (start < 0)
        return;
    m_readme->setSelStart(start);
    m_readme->setSelLength(4);
    m_readme->scrollLineToTop(line);
}

void Form1::openClicked()
{
    const QString path = m_prompts.askOpenFileName(this, kFileFilter);
    if (path.isEmpty())
        return;
    // A failed read returns before anything is changed, so the open document keeps its text and
    // its encoding.
    const OpenResult opened = OpenReadme(path);
    if (!opened.ok) {
        m_prompts.showMessage(this, QStringLiteral("Error"), opened.error);
        return;
    }
    m_readme->loadText(opened.decoded.text);
    // Remembered for saveClicked, which writes the document back in the encoding it was read in.
    m_encoding = opened.decoded.encoding;
    ReloadList();
    refitMargin(*m_readme);
}

void Form1::saveClicked()
{
    const QString path = m_prompts.askSaveFileName(this, kFileFilter);
    if (path.isEmpty())
        return;
    const QString text = m_readme->text();
    // A working copy: m_encoding follows only after a successful write, so a cancelled or failed
    // save does not change the document's encoding. Once saved as UTF-8, the document is no longer
    // asked about at the next save.
    TextEncoding encoding = m_encoding;
    // Only Windows-1252 lacks characters a user can type; in UTF-8 the one
    // thing that cannot be written is a lone surrogate, which becomes "?".
    if (const qsizetype count = CountUnencodable(text, encoding);
        encoding == TextEncoding::Windows1252 && count > 0) {
        switch (m_prompts.askUnencodable(this, count)) {
        case Prompts::UnencodableAnswer::SaveAsUtf8:
            encoding = TextEncoding::Utf8;
            break;
        // The encoding stays Windows-1252 here, and the substitution is left to the writing.
        case Prompts::UnencodableAnswer::ReplaceWithQuestionMarks:
            break;
        case Prompts::UnencodableAnswer::Cancel:
            return;
        }
    }
    if (!SaveReadme(path, text, encoding).ok) {
        m_prompts.showMessage(this, QStringLiteral("Error"), kSaveFailed);
        return;
    }
    m_encoding = encoding;
}

void Form1::createHeadersClicked()
{
    // Closing the dialog destroys it and resets the QPointer, so the next click builds a new one
    // that reads the header afresh. After Generate it is only hidden, and the same dialog comes
    // back with its values.
    if (!m_Form2)
        m_Form2 = new Form2(*this);
    m_Form2->show();
    m_Form2->raise();
    m_Form2->activateWindow();
}

void Form1::ClearHeader()
{
    const QString old = m_readme->text();
    // The qualified name is needed to reach the free function; the plain one would find this
    // method and recurse.
    const QString cleared = quillmark::ClearHeader(old);
    m_readme->setText(cleared);
    // If no header was removed there is no edit of ours to join, and joining anyway would merge
    // the generated header into whatever the user did before.
    m_joinNextGenerate = cleared != old;
}

void Form1::Generate()
{
    // The values come from the dialog's controls, so without a dialog there is nothing to compose.
    if (!m_Form2)
        return;
    m_readme->setText(quillmark::Generate(m_Form2->fields(), m_readme->text()), m_joinNextGenerate);
    // The flag counts for one call only; left set, a later Generate would join an unrelated edit.
    m_joinNextGenerate = false;
}

// The dialog is a top-level window without a parent and would stay on the screen after this one.
// Deleting it also clears the QPointer, so the destructor does not delete it again.
void Form1::closeEvent(QCloseEvent *event)
{
    // Unloading the main window unloads the header dialog in whatever state.
    delete m_Form2.data();
    event->accept();
}

} // namespace quillmark
