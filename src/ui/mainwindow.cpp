#include "ui/mainwindow.h"

#include "document/composition.h"
#include "document/headerblock.h"
#include "document/renumber.h"
#include "document/stepindex.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "editor/linenumbergutter.h"
#include "editor/nowrapmargin.h"
#include "editor/readmehighlighter.h"
#include "editor/twips.h"
#include "files/filewatch.h"
#include "files/nativepath.h"
#include "files/readmefile.h"
#include "ui/appicon.h"
#include "ui/captionedframe.h"
#include "ui/cleanlines.h"
#include "ui/clientarea.h"
#include "ui/dialogfont.h"
#include "ui/documentstatus.h"
#include "ui/draftcommand.h"
#include "ui/editorzoom.h"
#include "ui/enterclicksbutton.h"
#include "ui/findbar.h"
#include "ui/foldermemory.h"
#include "ui/gotoline.h"
#include "ui/headerdialog.h"
#include "ui/offthread.h"
#include "ui/packagecommands.h"
#include "ui/prompts.h"
#include "ui/recentfiles.h"
#include "ui/separatorline.h"
#include "ui/sourcecheckcommands.h"
#include "ui/steplist.h"
#include "ui/steplistproblems.h"
#include "ui/windowmenus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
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
// From this size on (a few milliseconds of work) Re-Number runs off the window's thread.
constexpr qsizetype kRenumberOffThreadChars = qsizetype(4) * 1024 * 1024;

template <typename W, typename... Args>
W *MakeControl(QWidget *parent, const char *name, QRect geometry, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *button = MakeControl<QPushButton>(parent, name, geometry, caption);
    button->setAutoDefault(false);
    return button;
}

// The first local file among dropped data, or empty. The address carries the
// name's bytes percent-encoded; they are taken as bytes, so that a name that
// is not UTF-8 (old zip tools leave Latin-1) still reaches its file.
QString DroppedLocalFile(const QMimeData *data)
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
QString DisplayName(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    for (QChar &c : name) {
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            c = QChar(c.unicode() - 0xDC00);
    }
    return name;
}

QString WithShortcut(const QString &tip, const QKeySequence &keys)
{
    return QStringLiteral("%1 (%2)").arg(tip, keys.toString(QKeySequence::NativeText));
}

} // namespace

MainWindow::MainWindow(Prompts &prompts, QWidget *parent) : QMainWindow(parent), m_prompts(prompts)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(AppIcon());
    setFont(DialogFont());
    setAcceptDrops(true);
    m_client = new ClientArea(QSize(TwipsToPixels(9675), TwipsToPixels(8040)), this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(m_client);

    createControls();
    createSourceCheckCommands();
    createPackageCommands();
    createEditingAids();
    createMenus();
    connectSignals();

    // Load: the nine step types with none chosen, then the idle layout.
    for (const QString &type : StepTypes())
        m_stepTypeList->addItem(type);
    m_stepTypeList->setCurrentIndex(-1);
    applyIdleLayout(false);
    m_client->captureDesign();
    m_client->attachBelowEditor(m_readme, m_findBar);
    m_client->setMinimumSize(m_client->minimumFor(TwipsToPixels(kReadmeComposingHeight)));
    m_cleanLines = new CleanLines(*m_readme);
    markClean();
    m_fileWatch = new FileWatch(this);
    connect(m_fileWatch, &FileWatch::touched, this, &MainWindow::fileTouched);
    resize(sizeHint());
    fitOnScreen();
    // The first keys typed go into the document.
    m_readme->setFocus(Qt::OtherFocusReason);
}

QWidget *MainWindow::clientArea() const
{
    return m_client;
}

void MainWindow::useSettings(QSettings *settings)
{
    settings->setParent(this);
    m_settings = settings;
    m_recentFiles->setSettings(settings);
    m_folderMemory->setSettings(settings);
    // The view as it was left.
    m_zoom->setSteps(settings->value(QStringLiteral("view/zoom"), 0).toInt());
    for (const auto &[name, key] :
         {std::pair{u"actionLineNumbers", QStringLiteral("view/lineNumbers")},
          std::pair{u"actionWrapLongLines", QStringLiteral("view/wrapLongLines")}}) {
        QAction *action = m_menus->action(name);
        action->setChecked(settings->value(key, action->isChecked()).toBool());
    }
    if (restoreGeometry(settings->value(QStringLiteral("window/geometry")).toByteArray()))
        fitOnScreen();
}

// As large as the screen's free area allows (a 2x scale can make the design
// taller than the screen), and never partly off it.
void MainWindow::fitOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // What the window manager adds around the client size, guessed until the
    // window has a frame.
    const QSize frame = frameGeometry().size() - size() == QSize(0, 0)
                            ? QSize(8, 32)
                            : frameGeometry().size() - size();
    const QSize room = (free.size() - frame).expandedTo(minimumSizeHint());
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
    if (!free.contains(frameGeometry()))
        move(std::clamp(x(), free.left(),
                        std::max(free.left(), free.right() - width() - frame.width())),
             std::clamp(y(), free.top(),
                        std::max(free.top(), free.bottom() - height() - frame.height())));
}

void MainWindow::openRecent(const QString &path)
{
    // A recent file that is gone leaves the list once Open has said so.
    if (!openFile(path) && !QFileInfo::exists(path))
        m_recentFiles->forget(path);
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
    m_stepList = MakeControl<StepList>(m_client, "TreeList", TwipsRect(0, 120, 2535, 7815));
    m_stepList->setAccessibleName(tr("Steps"));
    // Commands that write steps from elsewhere live in the step list's menu.
    m_draftStepsAction = new QAction(tr("Draft steps from changes…"), m_stepList);
    m_draftStepsAction->setObjectName(QStringLiteral("DraftStepsFromChanges"));
    m_stepList->addAction(m_draftStepsAction);
    m_stepList->setContextMenuPolicy(Qt::ActionsContextMenu);

    m_readme = MakeControl<EditorControl>(m_client, "readme",
                                          TwipsRect(2640, 120, 6975, kReadmeIdleHeight));
    m_readme->setAccessibleName(tr("Readme"));
    m_stepListProblems = new StepListProblems(*m_stepList, *m_readme);

    m_entryPanelTop = new SeparatorLine(palette().color(QPalette::WindowText), m_client);
    m_entryPanelTop->setObjectName(QStringLiteral("Line3"));
    m_entryPanelTop->placeTwips(2640, 9600, 4440);

    m_newMarkerBox = MakeControl<QLineEdit>(m_client, "NewType", TwipsRect(2640, 4560, 6975, 285));
    m_newMarkerBox->setMaxLength(std::numeric_limits<int>::max());
    m_newMarkerBox->setAccessibleName(tr("New step's marker"));
    m_newBodyEditor =
        MakeControl<EditorControl>(m_client, "NewField", TwipsRect(2640, 4920, 6975, 1335));
    m_newBodyEditor->setAccessibleName(tr("New step's text"));
    m_addButton = MakeButton(m_client, "AddButton", tr("Add"), TwipsRect(5520, 6360, 855, 255));
    m_cancelButton =
        MakeButton(m_client, "CancelButton", tr("Cancel"), TwipsRect(6360, 6360, 855, 250));
    m_cancelButton->setVisible(false);

    // A two-tone separator between the editor area and the frames.
    m_separatorDark = new SeparatorLine(palette().color(QPalette::WindowText), m_client);
    m_separatorDark->setObjectName(QStringLiteral("Line1"));
    m_separatorDark->placeTwips(2520, 9600, 6710);
    m_separatorLight = new SeparatorLine(QColor(192, 192, 192), m_client);
    m_separatorLight->setObjectName(QStringLiteral("Line2"));
    m_separatorLight->placeTwips(2520, 9600, 6720);

    m_fileFrame = MakeControl<CaptionedFrame>(m_client, "Frame1", TwipsRect(2640, 6840, 1695, 1095),
                                              tr("File"));
    m_openButton = MakeButton(m_fileFrame, "Openbtn", tr("Open"), TwipsRect(120, 240, 1455, 255));
    m_saveButton = MakeButton(m_fileFrame, "Savebtn", tr("Save"), TwipsRect(120, 600, 1455, 255));

    m_actionsFrame = MakeControl<CaptionedFrame>(m_client, "Frame2",
                                                 TwipsRect(4320, 6840, 3855, 1095), tr("Actions"));
    m_renumberButton = MakeButton(m_actionsFrame, "Command2", tr("Re-Number File"),
                                  TwipsRect(480, 240, 1335, 255));
    m_createHeadersButton = MakeButton(m_actionsFrame, "Open_Header", tr("Create Headers"),
                                       TwipsRect(2040, 240, 1335, 255));

    m_listFrame = MakeControl<CaptionedFrame>(m_client, "Frame3", TwipsRect(8160, 6840, 1335, 1095),
                                              tr("List"));
    m_refreshButton =
        MakeButton(m_listFrame, "Command3", tr("Refresh"), TwipsRect(240, 360, 975, 495));

    // Insert and the step-type list belong to the window but lie over the
    // lower part of the "Actions" frame.
    m_insertButton =
        MakeButton(m_client, "Command1", tr("Insert"), TwipsRect(4440, 7440, 1095, 375));
    m_stepTypeList = MakeControl<QComboBox>(m_client, "Options", TwipsRect(5640, 7440, 2415, 315));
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

// Every command in the menu bar, with its shortcut; the buttons stay and say
// their shortcut in their tooltip.
namespace {

QList<QKeySequence> Keys(QKeySequence::StandardKey key)
{
    return QKeySequence::keyBindings(key);
}

QList<QKeySequence> Key(QKeyCombination combination)
{
    return {QKeySequence(combination)};
}

} // namespace

void MainWindow::createMenus()
{
    m_menus = new WindowMenus(*this, *menuBar());
    createFileMenu(*m_menus);
    createEditMenu(*m_menus);
    createStepsAndCheckMenus(*m_menus);
    createViewMenu();
    m_menus->add(WindowMenus::Menu::Help, "actionAbout", tr("&About Quillmark"),
                 Keys(QKeySequence::HelpContents), [this] { showAbout(); });
    createButtonKeys();
}

void MainWindow::createFileMenu(WindowMenus &m)
{
    using Menu = WindowMenus::Menu;
    m.add(Menu::File, "actionNew", tr("&New"), Keys(QKeySequence::New), [this] { newDocument(); });
    m.add(Menu::File, "actionOpen", tr("&Open…"), Keys(QKeySequence::Open),
          [this] { openClicked(); });
    m_recentFiles = new RecentFiles(*m.addSubmenu(Menu::File, "menuOpenRecent", tr("Open &Recent")),
                                    nullptr, this);
    connect(m_recentFiles, &RecentFiles::openRequested, this, &MainWindow::openRecent);
    m.add(Menu::File, "actionSave", tr("&Save"), Keys(QKeySequence::Save), [this] { save(); });
    QList<QKeySequence> saveAsKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)};
    for (const QKeySequence &k : Keys(QKeySequence::SaveAs)) {
        if (!saveAsKeys.contains(k))
            saveAsKeys.append(k);
    }
    m.add(Menu::File, "actionSaveAs", tr("Save &As…"), saveAsKeys, [this] { saveAs(); });
    m.addSeparator(Menu::File);
    QList<QKeySequence> quitKeys = Keys(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (const QKeySequence &k : Keys(QKeySequence::Close)) {
        if (!quitKeys.contains(k))
            quitKeys.append(k);
    }
    m.add(Menu::File, "actionQuit", tr("&Quit"), quitKeys, [this] { close(); });
}

void MainWindow::createEditMenu(WindowMenus &m)
{
    using Menu = WindowMenus::Menu;
    // With the focus in an editor, the editor takes the editing keys for itself.
    m.add(Menu::Edit, "actionUndo", tr("&Undo"), Keys(QKeySequence::Undo),
          [this] { runInFocusedEditor("undo"); });
    m.add(Menu::Edit, "actionRedo", tr("&Redo"), Keys(QKeySequence::Redo),
          [this] { runInFocusedEditor("redo"); });
    m.addSeparator(Menu::Edit);
    m.add(Menu::Edit, "actionCut", tr("Cu&t"), Keys(QKeySequence::Cut),
          [this] { runInFocusedEditor("cut"); });
    m.add(Menu::Edit, "actionCopy", tr("&Copy"), Keys(QKeySequence::Copy),
          [this] { runInFocusedEditor("copy"); });
    m.add(Menu::Edit, "actionPaste", tr("&Paste"), Keys(QKeySequence::Paste),
          [this] { runInFocusedEditor("paste"); });
    m.addSeparator(Menu::Edit);
    m.add(Menu::Edit, "actionFind", tr("&Find…"), Keys(QKeySequence::Find),
          [this] { openFindBar(false); });
    m.add(Menu::Edit, "actionFindNext", tr("Find &Next"), Key(QKeyCombination(Qt::Key_F3)), [this] {
        if (!m_findBar->target() || m_findBar->options().pattern.isEmpty())
            openFindBar(false);
        else
            m_findBar->findNext();
    });
    m.add(Menu::Edit, "actionFindPrevious", tr("Find Pre&vious"), Key(Qt::SHIFT | Qt::Key_F3),
          [this] {
              if (!m_findBar->target() || m_findBar->options().pattern.isEmpty())
                  openFindBar(false);
              else
                  m_findBar->findPrevious();
          });
    m.add(Menu::Edit, "actionReplace", tr("R&eplace…"), Key(Qt::CTRL | Qt::Key_H),
          [this] { openFindBar(true); });
    m.add(Menu::Edit, "actionGoToLine", tr("&Go to Line…"), Key(Qt::CTRL | Qt::Key_G),
          [this] { GoToLine(this, m_prompts, *m_readme); });
}

void MainWindow::createStepsAndCheckMenus(WindowMenus &m)
{
    using Menu = WindowMenus::Menu;
    m.add(Menu::Steps, "actionInsert", tr("&Insert"), Key(Qt::CTRL | Qt::Key_I),
          [this] { insertClicked(); });
    m.add(Menu::Steps, "actionAdd", tr("&Add"), Key(Qt::CTRL | Qt::Key_Return), [this] {
        if (m_composing)
            addClicked();
    });
    m.add(Menu::Steps, "actionCancel", tr("&Cancel"), Key(QKeyCombination(Qt::Key_Escape)), [this] {
        if (m_composing)
            cancelClicked();
    });
    m.addSeparator(Menu::Steps);
    m.add(Menu::Steps, "actionRenumber", tr("Re-&Number File"), Key(Qt::CTRL | Qt::Key_R),
          [this] { renumberClicked(); });
    m.add(Menu::Steps, "actionRefresh", tr("&Refresh"), Key(QKeyCombination(Qt::Key_F5)),
          [this] { reloadList(); });
    m.add(Menu::Steps, "actionCreateHeaders", tr("Create &Headers…"),
          Key(Qt::CTRL | Qt::SHIFT | Qt::Key_H), [this] { createHeadersClicked(); });

    for (QAction *action : m_stepList->actions()) {
        if (action != m_draftStepsAction)
            m.addExisting(Menu::Check, action);
    }
    m_draftStepsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    m_draftStepsAction->setShortcutContext(Qt::WindowShortcut);
    m.addSeparator(Menu::Check);
    m.addExisting(Menu::Check, m_draftStepsAction);
    m.add(Menu::Check, "actionPackage", tr("&Package…"), Key(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
          [this] { m_packageCommands->makePackage(); });
}

void MainWindow::createButtonKeys()
{
    // Shift+F10 and the Menu key open the step list's menu where the focus is in it.
    for (const QKeySequence &menuKeys :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto *shortcut = new QShortcut(menuKeys, m_stepList, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::openStepListMenu);
    }

    m_openButton->setToolTip(WithShortcut(tr("Open a readme"), QKeySequence::Open));
    m_saveButton->setToolTip(
        WithShortcut(tr("Save the readme under a name"),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)) +
        tr("; %1 saves to the file it came from")
            .arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    m_refreshButton->setToolTip(WithShortcut(tr("Rebuild the step list"), Qt::Key_F5));
    m_insertButton->setToolTip(
        WithShortcut(tr("Start a step of the chosen type"), Qt::CTRL | Qt::Key_I));
    m_addButton->setToolTip(WithShortcut(tr("Add the step"), Qt::CTRL | Qt::Key_Return));
    m_cancelButton->setToolTip(WithShortcut(tr("Drop the step"), Qt::Key_Escape));
    m_renumberButton->setToolTip(
        WithShortcut(tr("Number the steps 1, 2, 3…"), Qt::CTRL | Qt::Key_R));
    m_createHeadersButton->setToolTip(
        WithShortcut(tr("Write the header block"), Qt::CTRL | Qt::SHIFT | Qt::Key_H));
}

// The find bar, the go-to-line prompt, the status bar, the line numbers, the
// colours and the zoom.
void MainWindow::createEditingAids()
{
    m_folderMemory = new FolderMemory([this] { return filePath(); }, this);
    m_sourceCheck->setFolderMemory(m_folderMemory);
    m_packageCommands->setFolderMemory(m_folderMemory);
    m_findBar = new FindBar(m_client);
    connect(m_findBar, &FindBar::closed, this, [this] {
        if (m_findBar->target())
            m_findBar->target()->setFocus(Qt::OtherFocusReason);
    });
    m_documentStatus = new DocumentStatus(*statusBar(), *m_readme);
    m_lineNumbers = new LineNumberGutter(*m_readme);
    m_highlighter = new ReadmeHighlighter(*m_readme);
    m_zoom = new EditorZoom({m_readme, m_newBodyEditor}, this);
    connect(m_zoom, &EditorZoom::changed, this, [this](int steps) {
        if (m_settings)
            m_settings->setValue(QStringLiteral("view/zoom"), steps);
    });
}

void MainWindow::openFindBar(bool withReplace)
{
    // While a step is composed, the entry box is searched when it has the focus.
    EditorControl *target = m_composing && m_newBodyEditor->hasFocus() ? m_newBodyEditor : m_readme;
    if (m_findBar->isVisible() && m_findBar->isAncestorOf(QApplication::focusWidget()) &&
        m_findBar->target())
        target = m_findBar->target();
    m_findBar->open(target, withReplace);
}

void MainWindow::createViewMenu()
{
    using Menu = WindowMenus::Menu;
    WindowMenus &m = *m_menus;
    const auto remember = [this](const QString &key, bool on) {
        if (m_settings)
            m_settings->setValue(key, on);
    };
    QAction *lineNumbers = m.add(Menu::View, "actionLineNumbers", tr("&Line Numbers"),
                                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, [] {});
    lineNumbers->setCheckable(true);
    lineNumbers->setChecked(true);
    connect(lineNumbers, &QAction::toggled, this, [this, remember](bool on) {
        m_lineNumbers->setShown(on);
        remember(QStringLiteral("view/lineNumbers"), on);
    });
    QAction *wrap = m.add(Menu::View, "actionWrapLongLines", tr("&Wrap Long Lines"),
                          {QKeySequence(Qt::ALT | Qt::Key_Z)}, [] {});
    wrap->setCheckable(true);
    connect(wrap, &QAction::toggled, this, [this, remember](bool on) {
        m_readme->setWrapLongLines(on);
        m_newBodyEditor->setWrapLongLines(on);
        remember(QStringLiteral("view/wrapLongLines"), on);
    });
    m.addSeparator(Menu::View);
    m.add(Menu::View, "actionZoomIn", tr("Zoom &In"),
          {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
          [this] { m_zoom->zoomIn(); });
    m.add(Menu::View, "actionZoomOut", tr("Zoom &Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
          [this] { m_zoom->zoomOut(); });
    m.add(Menu::View, "actionResetZoom", tr("&Reset Zoom"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
          [this] { m_zoom->reset(); });
}

void MainWindow::runInFocusedEditor(const char *slot)
{
    // The entry box or the marker box when one of them has the focus, else the document.
    QWidget *focus = QApplication::focusWidget();
    QObject *target = m_readme;
    if (focus == m_newBodyEditor || focus == m_newMarkerBox ||
        (focus && qobject_cast<QLineEdit *>(focus) && isAncestorOf(focus)))
        target = focus;
    QMetaObject::invokeMethod(target, slot);
}

void MainWindow::showAbout()
{
    m_prompts.showMessage(
        this, tr("About Quillmark"),
        tr("Quillmark %1\nEdits the install readme of a PunBB or FluxBB forum mod.")
            .arg(QCoreApplication::applicationVersion()),
        QString());
}

void MainWindow::openStepListMenu()
{
    // Where the current entry is, else at the list's top-left corner.
    QTreeWidgetItem *current = m_stepList->currentItem();
    const QRect at = current ? m_stepList->visualItemRect(current) : QRect();
    const QPoint pos = at.isValid() ? at.bottomLeft() : QPoint(4, 4);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, pos,
                            m_stepList->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(m_stepList->viewport(), &event);
}

void MainWindow::newDocument()
{
    if (maySetDocumentAside())
        showOpened(QString(), OpenResult());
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
    // The results follow the steps whenever the list does.
    connect(m_stepListProblems, &StepListProblems::refreshed, m_sourceCheck,
            &SourceCheckCommands::annotateStepList);
}

// The mod's package and its release zip (Check → Package…); its findings
// follow the steps whenever the list does.
void MainWindow::createPackageCommands()
{
    m_packageCommands = new PackageCommands(
        this, *m_readme, *m_stepList, m_prompts, [this] { return m_document.path(); },
        [this] { return isDocumentModified(); });
    connect(m_stepListProblems, &StepListProblems::refreshed, m_packageCommands,
            &PackageCommands::annotateStepList);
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
    m_client->setDesignedHeight(m_readme, TwipsToPixels(kReadmeIdleHeight));
    m_entryPanelTop->setVisible(false);
    m_addButton->setVisible(false);
    if (includingCancelButton)
        m_cancelButton->setVisible(false);
    updateComposingCommands();
}

void MainWindow::applyComposingLayout()
{
    m_composing = true;
    m_newBodyEditor->setVisible(true);
    m_newMarkerBox->setVisible(true);
    m_client->setDesignedHeight(m_readme, TwipsToPixels(kReadmeComposingHeight));
    m_entryPanelTop->setVisible(true);
    m_addButton->setVisible(true);
    m_cancelButton->setVisible(true);
    updateComposingCommands();
}

// Add and Cancel (Escape) only while a step is composed; Insert only while
// none is, for a second Insert would add a second marker.
void MainWindow::updateComposingCommands()
{
    m_insertButton->setEnabled(!m_composing);
    if (!m_menus)
        return;
    for (const QString &name : {QStringLiteral("actionAdd"), QStringLiteral("actionCancel")})
        m_menus->action(name)->setEnabled(m_composing);
    m_menus->action(QStringLiteral("actionInsert"))->setEnabled(!m_composing);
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
    // The new step's entry: only what the step changed is read again.
    m_stepListProblems->refreshChanges();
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
    // A huge readme is renumbered (and the changed lines checked) off the
    // window's thread, with Cancel; the editor then rewrites the lines that
    // changed, and nothing else.
    const QString text = m_readme->text();
    const std::optional<RewrittenText> renumbered =
        text.size() < kRenumberOffThreadChars
            ? std::optional<RewrittenText>(RenumberStepsWithChanges(text))
            : RunOffThread<RewrittenText>(this, tr("Renumbering the steps…"),
                                          [text] { return RenumberStepsWithChanges(text); });
    if (!renumbered)
        return;
    m_readme->rewriteLines(*renumbered);
    refitMargin(*m_readme);
}

void MainWindow::reloadList()
{
    m_stepListProblems->refresh();
}

void MainWindow::nodeClicked(QTreeWidgetItem *node)
{
    // The entries above the steps (the problems' summary, the header's
    // problems) have no step to show; a step's entry goes to the line its
    // step starts at now.
    const std::optional<int> position = StepList::stepOf(node);
    if (!position)
        return;
    // Changes not yet shown are shown first: the entry at that place is then
    // the step the text has there.
    m_stepListProblems->refreshAfterTyping();
    if (const std::optional<qint32> line = m_stepListProblems->stepLine(*position))
        showLine(*line);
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
    markClean(opened.decoded.text);
    if (!path.isEmpty())
        m_recentFiles->remember(path);
    // A large file's list is made once its text is on the screen.
    m_stepListProblems->refreshAfterOpen(opened.decoded.text);
    // A file opens at its top, whatever the previous one showed.
    m_readme->setSelStart(0);
    m_readme->horizontalScrollBar()->setValue(0);
    m_readme->verticalScrollBar()->setValue(0);
    refitMargin(*m_readme);
    headerDialogAfterOpen();
}

void MainWindow::headerDialogAfterOpen()
{
    if (!m_headerDialog)
        return;
    // A hidden dialog holds the previous file's values: unloading it makes the
    // next Create Headers read this file. A visible one reads it now.
    if (m_headerDialog->isVisible())
        m_headerDialog->readBack(m_readme->text());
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
            markClean(text);
            m_recentFiles->remember(path);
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
    if (!now.exists) {
        m_prompts.showMessage(this, kAppTitle,
                              tr("Another program has removed %1.").arg(documentName()),
                              tr("The document stays here; saving it writes the file again."));
        return;
    }
    if (m_prompts.askReloadChanged(this, documentName(), isDocumentModified()))
        reloadFromDisk();
}

bool MainWindow::isDocumentModified() const
{
    if (m_readme->document()->characterCount() != m_cleanCharacterCount)
        return true;
    // Undone back to where it was marked clean: the same text, without
    // reading it.
    if (!m_readme->document()->isModified())
        return false;
    // Back at the file's length otherwise (a key typed and taken back): the
    // lines changed since tell, without reading the whole text on the key.
    if (const std::optional<bool> clean = m_cleanLines->isClean())
        return !*clean;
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

void MainWindow::markClean(const QString &cleanText)
{
    if (m_documentStatus)
        m_documentStatus->setFormat(m_document.format(), m_document.mixedLineEnds());
    m_cleanCharacterCount = m_readme->document()->characterCount();
    m_readme->document()->setModified(false);
    // The text just loaded or saved, when given: text() would read a copy
    // of it back from the editor.
    m_cleanLines->markClean(cleanText.isNull() ? m_readme->text() : cleanText);
    updateTitle();
}

QString MainWindow::documentName() const
{
    return m_document.isUntitled() ? tr("Untitled") : DisplayName(m_document.path());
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
    // Set only when it changes: each setting tells the window system again.
    if (const bool modified = isDocumentModified(); modified != isWindowModified())
        setWindowModified(modified);
}

void MainWindow::createHeadersClicked()
{
    if (!m_headerDialog) {
        // Loading it: the header in the document fills its fields.
        m_headerDialog = new HeaderDialog(m_prompts);
        m_headerDialog->readBack(m_readme->text());
        connect(m_headerDialog, &HeaderDialog::generateRequested, this,
                &MainWindow::generateHeader);
        m_headerDialog->centreOver(*this);
    }
    m_headerDialog->show();
    m_headerDialog->raise();
    m_headerDialog->activateWindow();
}

// The drafted steps are appended as one undoable edit; the step list and the
// margin follow as they do after Add.
void MainWindow::draftStepsClicked()
{
    const std::optional<QString> drafted =
        DraftStepsFromChanges(this, m_prompts, m_readme->text(), m_folderMemory);
    if (!drafted)
        return;
    m_readme->setText(*drafted);
    refitMargin(*m_readme);
    m_stepListProblems->refreshChanges();
}

void MainWindow::generateHeader(const HeaderFields &fields)
{
    m_readme->setText(Generate(fields, ClearHeader(m_readme->text())));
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
    return QMainWindow::eventFilter(watched, event);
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
        if (!DroppedLocalFile(drag->mimeData()).isEmpty()) {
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
        if (DroppedLocalFile(drop->mimeData()).isEmpty())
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
    if (!DroppedLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (DroppedLocalFile(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    openDroppedFile(event->mimeData());
}

void MainWindow::openDroppedFile(const QMimeData *mime)
{
    // Opened once the drop has finished, so that the source program is not
    // held while the guard or an error message waits for an answer.
    QTimer::singleShot(0, this, [this, path = DroppedLocalFile(mime)] { openFile(path); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!maySetDocumentAside()) {
        event->ignore();
        return;
    }
    if (m_settings)
        m_settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
    // Unloading the main window unloads the header dialog in whatever state.
    delete m_headerDialog.data();
    event->accept();
}

} // namespace quillmark
