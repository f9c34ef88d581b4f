#include "ui/mainwindow.h"

#include "document/composition.h"
#include "document/headerblock.h"
#include "document/renumber.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "editor/nowrapmargin.h"
#include "editor/twips.h"
#include "files/filewatch.h"
#include "files/nativepath.h"
#include "files/readmefile.h"
#include "ui/appicon.h"
#include "ui/captionedframe.h"
#include "ui/dialogfont.h"
#include "ui/draftcommand.h"
#include "ui/enterclicksbutton.h"
#include "ui/headerdialog.h"
#include "ui/prompts.h"
#include "ui/separatorline.h"
#include "ui/sourcecheckcommands.h"
#include "ui/steplist.h"
#include "ui/steplistproblems.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <limits>

namespace quillmark {

namespace {

const QString kAppTitle = QStringLiteral("Quillmark");
const QString kFileFilter = QStringLiteral("Text (*.txt)");
const QString kLinePrompt = QStringLiteral("Line? If unknown leave blank");
const QString kSaveFailed = QStringLiteral("There has been a error!");
const QString kFindType = QStringLiteral("FIND");

constexpr int kReadmeIdleHeight = 6495;
constexpr int kReadmeComposingHeight = 4215;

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

// The first local file among dropped data, or empty. The address carries the
// name's bytes percent-encoded; they are taken as bytes, so that a name that
// is not UTF-8 (old zip tools leave Latin-1) still reaches its file.
QString droppedLocalFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return PathFromNative(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }
    return {};
}

// A file's name for the title and the questions. Bytes of the name that are
// not UTF-8 are shown as Latin-1 characters, the usual case for such names.
QString displayName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    for (QChar &c : name) {
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            c = QChar(c.unicode() - 0xDC00);
    }
    return name;
}

QString withShortcut(const QString &tip, const QKeySequence &keys)
{
    return QStringLiteral("%1 (%2)").arg(tip, keys.toString(QKeySequence::NativeText));
}

} // namespace

MainWindow::MainWindow(Prompts &prompts, QWidget *parent) : QWidget(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(AppIcon());
    // Fixed single border without a maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsToPixels(9675), TwipsToPixels(8040));
    setFont(DialogFont());
    setAcceptDrops(true);

    createControls();
    createShortcuts();
    createSourceCheckCommands();
    connectSignals();

    // Load: the nine step types with none chosen, then the idle layout.
    for (const QString &type : StepTypes())
        m_stepTypeList->addItem(type);
    m_stepTypeList->setCurrentIndex(-1);
    applyIdleLayout(false);
    markClean();

    m_fileWatch = new FileWatch(this);
    connect(m_fileWatch, &FileWatch::touched, this, &MainWindow::fileTouched);
}

MainWindow::~MainWindow()
{
    delete m_headerDialog.data();
}

HeaderDialog *MainWindow::headerDialog() const
{
    return m_headerDialog.data();
}

void MainWindow::createControls()
{
    m_stepList = makeControl<StepList>(this, "TreeList", TwipsRect(0, 120, 2535, 7815));
    m_stepList->setAccessibleName(tr("Steps"));
    // Commands that write steps from elsewhere live in the step list's menu.
    m_draftStepsAction = new QAction(tr("Draft steps from changes…"), m_stepList);
    m_draftStepsAction->setObjectName(QStringLiteral("DraftStepsFromChanges"));
    m_stepList->addAction(m_draftStepsAction);
    m_stepList->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_readme =
        makeControl<EditorControl>(this, "readme", TwipsRect(2640, 120, 6975, kReadmeIdleHeight));
    m_readme->setAccessibleName(tr("Readme"));
    m_stepListProblems = new StepListProblems(*m_stepList, *m_readme);

    m_entryPanelTop = new SeparatorLine(palette().color(QPalette::WindowText), this);
    m_entryPanelTop->setObjectName(QStringLiteral("Line3"));
    m_entryPanelTop->placeTwips(2640, 9600, 4440);

    m_newMarkerBox = makeControl<QLineEdit>(this, "NewType", TwipsRect(2640, 4560, 6975, 285));
    m_newMarkerBox->setMaxLength(std::numeric_limits<int>::max());
    m_newMarkerBox->setAccessibleName(tr("New step's marker"));
    m_newBodyEditor =
        makeControl<EditorControl>(this, "NewField", TwipsRect(2640, 4920, 6975, 1335));
    m_newBodyEditor->setAccessibleName(tr("New step's text"));
    m_addButton = makeButton(this, "AddButton", tr("Add"), TwipsRect(5520, 6360, 855, 255));
    m_cancelButton =
        makeButton(this, "CancelButton", tr("Cancel"), TwipsRect(6360, 6360, 855, 250));
    m_cancelButton->setVisible(false);

    // A two-tone separator between the editor area and the frames.
    m_separatorDark = new SeparatorLine(palette().color(QPalette::WindowText), this);
    m_separatorDark->setObjectName(QStringLiteral("Line1"));
    m_separatorDark->placeTwips(2520, 9600, 6710);
    m_separatorLight = new SeparatorLine(QColor(192, 192, 192), this);
    m_separatorLight->setObjectName(QStringLiteral("Line2"));
    m_separatorLight->placeTwips(2520, 9600, 6720);

    m_fileFrame =
        makeControl<CaptionedFrame>(this, "Frame1", TwipsRect(2640, 6840, 1695, 1095), tr("File"));
    m_openButton = makeButton(m_fileFrame, "Openbtn", tr("Open"), TwipsRect(120, 240, 1455, 255));
    m_saveButton = makeButton(m_fileFrame, "Savebtn", tr("Save"), TwipsRect(120, 600, 1455, 255));

    m_actionsFrame = makeControl<CaptionedFrame>(this, "Frame2", TwipsRect(4320, 6840, 3855, 1095),
                                                 tr("Actions"));
    m_renumberButton = makeButton(m_actionsFrame, "Command2", tr("Re-Number File"),
                                  TwipsRect(480, 240, 1335, 255));
    m_createHeadersButton = makeButton(m_actionsFrame, "Open_Header", tr("Create Headers"),
                                       TwipsRect(2040, 240, 1335, 255));

    m_listFrame =
        makeControl<CaptionedFrame>(this, "Frame3", TwipsRect(8160, 6840, 1335, 1095), tr("List"));
    m_refreshButton =
        makeButton(m_listFrame, "Command3", tr("Refresh"), TwipsRect(240, 360, 975, 495));

    // Insert and the step-type list belong to the window but lie over the
    // lower part of the "Actions" frame.
    m_insertButton = makeButton(this, "Command1", tr("Insert"), TwipsRect(4440, 7440, 1095, 375));
    m_stepTypeList = makeControl<QComboBox>(this, "Options", TwipsRect(5640, 7440, 2415, 315));
    m_stepTypeList->setEditable(false);
    m_stepTypeList->setAccessibleName(tr("Step type"));
    m_insertButton->raise();
    m_stepTypeList->raise();

    const QList<QWidget *> tabOrder = {
        m_stepList,      m_insertButton,        m_stepTypeList, m_readme,     m_newBodyEditor,
        m_newMarkerBox,  m_addButton,           m_openButton,   m_saveButton, m_renumberButton,
        m_refreshButton, m_createHeadersButton, m_cancelButton};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void MainWindow::createShortcuts()
{
    auto add = [this](QList<QKeySequence> keys, auto handler) {
        auto *action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    add(QKeySequence::keyBindings(QKeySequence::New), [this] { newDocument(); });
    add(QKeySequence::keyBindings(QKeySequence::Open), [this] { openClicked(); });
    add(QKeySequence::keyBindings(QKeySequence::Save), [this] { save(); });
    QList<QKeySequence> saveAsKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)};
    for (const QKeySequence &keys : QKeySequence::keyBindings(QKeySequence::SaveAs)) {
        if (!saveAsKeys.contains(keys))
            saveAsKeys.append(keys);
    }
    add(saveAsKeys, [this] { saveAs(); });
    add({QKeySequence(Qt::Key_F5)}, [this] { reloadList(); });
    // With the focus in an editor, the editor takes these keys for itself.
    add(QKeySequence::keyBindings(QKeySequence::Undo), [this] { m_readme->undo(); });
    add(QKeySequence::keyBindings(QKeySequence::Redo), [this] { m_readme->redo(); });
    add(QKeySequence::keyBindings(QKeySequence::Close) +
            QKeySequence::keyBindings(QKeySequence::Quit),
        [this] { close(); });

    m_openButton->setToolTip(withShortcut(tr("Open a readme"), QKeySequence::Open));
    m_saveButton->setToolTip(
        withShortcut(tr("Save the readme under a name"), saveAsKeys.first()) +
        tr("; %1 saves to the file it came from")
            .arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    m_refreshButton->setToolTip(withShortcut(tr("Rebuild the step list"), Qt::Key_F5));
}

// Checking the steps against a forum folder: commands in the step list's
// menu, with shortcuts that work anywhere in the window.
void MainWindow::createSourceCheckCommands()
{
    m_sourceCheck = new SourceCheckCommands(this, *m_readme, *m_stepList, m_prompts,
                                            [this] { return m_document.path(); });
    auto add = [this](const char *name, const QString &text, const QKeySequence &keys,
                      void (SourceCheckCommands::*command)()) {
        auto *action = new QAction(text, m_stepList);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        m_stepList->addAction(action);
        connect(action, &QAction::triggered, m_sourceCheck, command);
    };
    add("CheckAgainstSource", tr("Check against source…"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), &SourceCheckCommands::checkAgainstSource);
    add("NextFailingStep", tr("Next failing step"), QKeySequence(Qt::Key_F8),
        &SourceCheckCommands::goToNextFailingStep);
    add("FillLineNumbers", tr("Fill line numbers"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
        &SourceCheckCommands::fillLineNumbers);
    add("ShowInstallDiff", tr("Show install diff…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
        &SourceCheckCommands::showInstallDiff);
    connect(m_sourceCheck, &SourceCheckCommands::showLine, this, &MainWindow::showLine);
}

void MainWindow::connectSignals()
{
    connect(m_insertButton, &QPushButton::clicked, this, &MainWindow::insertClicked);
    connect(m_addButton, &QPushButton::clicked, this, &MainWindow::addClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &MainWindow::cancelClicked);
    connect(m_renumberButton, &QPushButton::clicked, this, &MainWindow::renumberClicked);
    connect(m_refreshButton, &QPushButton::clicked, this, &MainWindow::reloadList);
    connect(m_openButton, &QPushButton::clicked, this, &MainWindow::openClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &MainWindow::saveAs);
    connect(m_createHeadersButton, &QPushButton::clicked, this, &MainWindow::createHeadersClicked);
    connect(m_draftStepsAction, &QAction::triggered, this, &MainWindow::draftStepsClicked);
    connect(m_stepList, &StepList::stepChosen, this, &MainWindow::nodeClicked);
    connect(m_stepList, &StepList::lineChosen, this, &MainWindow::showLine);
    connect(m_newBodyEditor, &EditorControl::changed, this,
            [this] { refitMargin(*m_newBodyEditor); });
    connect(m_readme, &EditorControl::changed, this, &MainWindow::updateTitle);

    EnterClicksButton::installOnButtonsOf(this);
    for (EditorControl *editor : {m_readme, m_newBodyEditor})
        editor->installEventFilter(this);
    // Every child that takes drops (the editors' viewports, the entry box)
    // opens a dropped local file as the document; the others leave drops to
    // the window, which does the same.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->acceptDrops())
            child->installEventFilter(this);
    }
}

void MainWindow::applyIdleLayout(bool includingCancelButton)
{
    m_composing = false;
    m_newBodyEditor->setVisible(false);
    m_newMarkerBox->setVisible(false);
    m_readme->resize(m_readme->width(), TwipsToPixels(kReadmeIdleHeight));
    m_entryPanelTop->setVisible(false);
    m_addButton->setVisible(false);
    if (includingCancelButton)
        m_cancelButton->setVisible(false);
    m_insertButton->setEnabled(true);
}

void MainWindow::applyComposingLayout()
{
    m_composing = true;
    m_newBodyEditor->setVisible(true);
    m_newMarkerBox->setVisible(true);
    m_readme->resize(m_readme->width(), TwipsToPixels(kReadmeComposingHeight));
    m_entryPanelTop->setVisible(true);
    m_addButton->setVisible(true);
    m_cancelButton->setVisible(true);
    // One step at a time: a second Insert would add a second marker.
    m_insertButton->setEnabled(false);
}

void MainWindow::refitMargin(EditorControl &editor)
{
    m_marginWidth = RefitNoWrapMargin(editor);
}

void MainWindow::insertClicked()
{
    if (m_composing)
        return;
    m_savedText = m_readme->text();
    applyComposingLayout();
    // The body is typed next, whether or not a marker goes in first.
    m_newBodyEditor->setFocus(Qt::OtherFocusReason);
    QString lineReference;
    const QString type = m_stepTypeList->currentText();
    if (type.isEmpty())
        return;

    const qint32 number = NextStepNumber(m_savedText);
    const int start = m_readme->document()->characterCount() - 1;
    // The line break that ends the old last line is in the editor while the
    // line prompt is open; the marker block follows as part of the same undo step.
    m_readme->setText(m_savedText + kLineBreak.toString());
    if (type == kFindType)
        lineReference = m_prompts.askLine(this, kAppTitle, kLinePrompt);
    const AppendedMarker appended = AppendStepMarker(m_savedText, number, type, lineReference);
    m_readme->setText(appended.text, true);
    m_newMarkerBox->setText(appended.marker);
    m_readme->setSelStart(appended.text.size());

    // What is typed just before the appended lines or after them stays out of them.
    m_composedStart = QTextCursor(m_readme->document());
    m_composedStart.setPosition(start);
    m_composedEnd = QTextCursor(m_readme->document());
    m_composedEnd.movePosition(QTextCursor::End);
    m_composedEnd.setKeepPositionOnInsert(true);
}

void MainWindow::addClicked()
{
    m_readme->setText(AppendStepBody(m_readme->text(), m_newBodyEditor->text()));
    forgetComposedMarker();
    refitMargin(*m_readme);
    applyIdleLayout(true);
    reloadList();
    m_newMarkerBox->setText(QString());
    m_newBodyEditor->setText(QString());
}

void MainWindow::cancelClicked()
{
    applyIdleLayout(true);
    removeComposedMarker();
}

void MainWindow::removeComposedMarker()
{
    // The lines as they stand now (renumbered, say); an undo of the Insert
    // has left nothing to remove.
    if (!m_composedStart.isNull() && m_composedStart.position() < m_composedEnd.position()) {
        QTextCursor composed(m_readme->document());
        composed.setPosition(m_composedStart.position());
        composed.setPosition(m_composedEnd.position(), QTextCursor::KeepAnchor);
        composed.removeSelectedText();
    }
    forgetComposedMarker();
}

void MainWindow::forgetComposedMarker()
{
    m_composedStart = QTextCursor();
    m_composedEnd = QTextCursor();
}

void MainWindow::renumberClicked()
{
    m_readme->setText(RenumberSteps(m_readme->text()));
    refitMargin(*m_readme);
}

void MainWindow::reloadList()
{
    const StepIndex index = BuildStepIndex(m_readme->text());
    if (m_stepLines.size() < index.size() + 1)
        m_stepLines.resize(index.size() + 1);
    for (const StepIndexEntry &entry : index)
        m_stepLines[entry.number] = entry.line;
    // Entries another annotator (the source check) wrote on are built anew,
    // so that nothing of its last results stays.
    const bool annotated = m_sourceCheck && m_sourceCheck->annotatedStepList();
    const int kept = m_stepList->showSteps(index, !annotated);
    m_stepListProblems->refresh(kept);
    if (m_sourceCheck)
        m_sourceCheck->annotateStepList();
}

void MainWindow::nodeClicked(QTreeWidgetItem *node)
{
    // The entries above the steps (the problems' summary, the header's
    // problems) have no step number to show.
    if (!StepList::stepOf(node))
        return;
    const QString text = node->text(0);
    bool ok = false;
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const int n = QStringView(text).left(space < 0 ? text.size() : space).toInt(&ok);
    if (!ok || n < 1 || n >= m_stepLines.size())
        return;
    showLine(m_stepLines[n]);
}

void MainWindow::showLine(qint32 line)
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

void MainWindow::openClicked()
{
    const QString path = m_prompts.askOpenFileName(this, kFileFilter, m_document.path());
    if (!path.isEmpty())
        openFile(path);
}

bool MainWindow::openFile(const QString &path)
{
    // A file that cannot be read is reported before anything is asked.
    OpenResult opened = Document::read(path);
    if (!opened.ok) {
        m_prompts.showMessage(this, QStringLiteral("Error"), opened.error, QString());
        return false;
    }
    const bool asked = isDocumentModified();
    if (!maySetDocumentAside())
        return false;
    // The answer may have written the file (Save of the file being opened) or
    // another program may have changed it meanwhile: what is shown, and marked
    // as saved, is the file as it is now.
    if (asked) {
        opened = Document::read(path);
        if (!opened.ok) {
            m_prompts.showMessage(this, QStringLiteral("Error"), opened.error, QString());
            return false;
        }
    }
    showOpened(path, opened);
    if (m_document.mixedLineEnds()) {
        m_prompts.showMessage(
            this, kAppTitle, tr("%1 mixes line ends.").arg(documentName()),
            tr("It will be saved with %1 line ends throughout, as most of its lines end.")
                .arg(LineEndName(m_document.format().lineEnd)));
    }
    return true;
}

void MainWindow::showOpened(const QString &path, const OpenResult &opened)
{
    // The step being composed belonged to the document set aside: the panel
    // closes as Cancel closes it (the entry boxes keep what they hold), so
    // that neither Cancel nor Add can later put that document's text into
    // this one.
    if (m_composing) {
        applyIdleLayout(true);
        m_savedText.clear();
    }
    forgetComposedMarker();
    // A new undo history: undo never brings back the document set aside.
    m_readme->loadText(opened.decoded.text);
    if (path.isEmpty())
        m_document.reset();
    else
        m_document.take(path, opened);
    m_document.removeStaleTemporaries();
    m_askedAbout = FileStamp();
    m_fileWatch->watch(m_document.path());
    markClean();
    reloadList();
    refitMargin(*m_readme);
    headerDialogAfterOpen();
}

bool MainWindow::newDocument()
{
    if (!maySetDocumentAside())
        return false;
    showOpened(QString(), OpenResult());
    return true;
}

void MainWindow::headerDialogAfterOpen()
{
    if (!m_headerDialog)
        return;
    // A hidden dialog holds the previous file's values: unloading it makes the
    // next Create Headers read this file. A visible one reads it now.
    if (m_headerDialog->isVisible())
        m_headerDialog->readBack();
    else
        delete m_headerDialog.data();
}

bool MainWindow::save()
{
    return m_document.isUntitled() ? saveAs() : saveTo(m_document.path());
}

bool MainWindow::saveAs()
{
    const QString path = m_prompts.askSaveFileName(this, kFileFilter, m_document.path());
    return !path.isEmpty() && saveTo(path);
}

bool MainWindow::saveTo(const QString &path)
{
    const QString text = m_readme->text();
    Document::SaveOptions options;
    for (;;) {
        const Document::SaveOutcome saved = m_document.save(text, path, options);
        switch (saved.status) {
        case Document::SaveStatus::Saved:
            m_askedAbout = FileStamp();
            m_fileWatch->watch(m_document.path());
            markClean();
            return true;
        case Document::SaveStatus::Unencodable:
            switch (m_prompts.askUnencodable(this, saved.unencodable)) {
            case Prompts::UnencodableAnswer::SaveAsUtf8:
                options.unencodable = UnencodableChoice::SaveAsUtf8;
                continue;
            case Prompts::UnencodableAnswer::ReplaceWithQuestionMarks:
                options.unencodable = UnencodableChoice::WriteQuestionMarks;
                continue;
            case Prompts::UnencodableAnswer::Cancel:
                return false;
            }
            return false;
        case Document::SaveStatus::ChangedOnDisk:
            switch (m_prompts.askSaveOverChanged(this, documentName())) {
            case Prompts::ChangedOnDiskAnswer::Overwrite:
                options.overwriteChanges = true;
                continue;
            case Prompts::ChangedOnDiskAnswer::Reload:
                reloadFromDisk();
                return false;
            case Prompts::ChangedOnDiskAnswer::Cancel:
                return false;
            }
            return false;
        case Document::SaveStatus::Failed:
            m_prompts.showMessage(this, QStringLiteral("Error"), kSaveFailed, saved.reason);
            return false;
        }
    }
}

void MainWindow::reloadFromDisk()
{
    const QString path = m_document.path();
    const OpenResult opened = Document::read(path);
    if (!opened.ok) {
        m_prompts.showMessage(this, QStringLiteral("Error"), opened.error, QString());
        return;
    }
    showOpened(path, opened);
}

void MainWindow::fileTouched()
{
    if (m_document.isUntitled() || m_askingAboutFile)
        return;
    // Not while another question is open: asked once that is answered.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(200, this, &MainWindow::fileTouched);
        return;
    }
    if (!m_document.changedOnDisk())
        return;
    const FileStamp now = CurrentStamp(NativePath(m_document.path()), m_askedAbout);
    if (SameContent(now, m_askedAbout))
        return;
    m_askedAbout = now;
    const QScopedValueRollback asking(m_askingAboutFile, true);
    if (m_prompts.askReloadChanged(this, documentName(), isDocumentModified()))
        reloadFromDisk();
}

bool MainWindow::isDocumentModified() const
{
    if (m_readme->document()->characterCount() != m_cleanCharacterCount)
        return true;
    return !m_document.isClean(m_readme->text());
}

bool MainWindow::maySetDocumentAside()
{
    if (!isDocumentModified())
        return true;
    switch (m_prompts.askSaveChanges(this, documentName())) {
    case Prompts::SaveChangesAnswer::Save:
        // A cancelled or failed save keeps the document.
        return save();
    case Prompts::SaveChangesAnswer::Discard:
        return true;
    case Prompts::SaveChangesAnswer::Cancel:
        return false;
    }
    return false;
}

void MainWindow::markClean()
{
    m_cleanCharacterCount = m_readme->document()->characterCount();
    updateTitle();
}

QString MainWindow::documentName() const
{
    return m_document.isUntitled() ? tr("Untitled") : displayName(m_document.path());
}

void MainWindow::updateTitle()
{
    if (m_document.isUntitled()) {
        setWindowTitle(kAppTitle + QStringLiteral("[*]"));
    } else {
        // "[*]" in a file name is doubled so that it is shown, not taken for the mark.
        QString name = documentName();
        name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
        setWindowTitle(name + QStringLiteral("[*] \u2014 ") + kAppTitle);
    }
    setWindowModified(isDocumentModified());
}

void MainWindow::createHeadersClicked()
{
    if (!m_headerDialog)
        m_headerDialog = new HeaderDialog(*this);
    m_headerDialog->show();
    m_headerDialog->raise();
    m_headerDialog->activateWindow();
}

// The drafted steps are appended as one undoable edit; the step list and the
// margin follow as they do after Add.
void MainWindow::draftStepsClicked()
{
    const std::optional<QString> drafted = DraftStepsFromChanges(this, m_prompts, m_readme->text());
    if (!drafted)
        return;
    m_readme->setText(*drafted);
    refitMargin(*m_readme);
    reloadList();
}

void MainWindow::clearHeader()
{
    const QString old = m_readme->text();
    const QString cleared = quillmark::ClearHeader(old);
    m_readme->setText(cleared);
    m_joinNextGenerate = cleared != old;
}

void MainWindow::generateHeader()
{
    if (!m_headerDialog)
        return;
    m_readme->setText(quillmark::Generate(m_headerDialog->fields(), m_readme->text()),
                      m_joinNextGenerate);
    m_joinNextGenerate = false;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_readme || watched == m_newBodyEditor)
            return handleEditorKey(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Only the children that take drops are watched for them.
        return handleChildDrag(event);
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::handleEditorKey(QKeyEvent *event)
{
    // Tab inserts a tab (code in readmes holds tabs); Ctrl+Tab and
    // Ctrl+Shift+Tab move the focus on, as Tab does elsewhere.
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    if (event->key() == Qt::Key_Backtab ||
        (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)))
        return focusNextPrevChild(false);
    if (event->key() == Qt::Key_Tab)
        return focusNextPrevChild(true);
    return false;
}

bool MainWindow::handleChildDrag(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!droppedLocalFile(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        // Text goes to the child, which inserts it as plain text; nothing
        // else is taken (hasText() would also be true of bare addresses).
        if (drag->mimeData()->hasFormat(QStringLiteral("text/plain")) ||
            drag->mimeData()->hasHtml())
            return false;
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (droppedLocalFile(drop->mimeData()).isEmpty())
            return false;
        drop->acceptProposedAction();
        openDroppedFile(drop->mimeData());
        return true;
    }
    default:
        return false;
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (droppedLocalFile(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    openDroppedFile(event->mimeData());
}

void MainWindow::openDroppedFile(const QMimeData *mime)
{
    // Opened once the drop has finished, so that the source program is not
    // held while the guard or an error message waits for an answer.
    QTimer::singleShot(0, this, [this, path = droppedLocalFile(mime)] { openFile(path); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!maySetDocumentAside()) {
        event->ignore();
        return;
    }
    // Unloading the main window unloads the header dialog in whatever state.
    delete m_headerDialog.data();
    event->accept();
}

} // namespace quillmark
