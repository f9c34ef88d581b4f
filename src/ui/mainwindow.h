#pragma once

#include "files/document.h"
#include "files/filestamp.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTextCursor>

class QAction;
class QComboBox;
class QLineEdit;
class QMimeData;
class QPushButton;
class QSettings;
class QTreeWidgetItem;

namespace quillmark {

class CaptionedFrame;
class DocumentStatus;
class EditorZoom;
class FindBar;
class FolderMemory;
class CleanLines;
class LineNumberGutter;
class ReadmeHighlighter;
class ClientArea;
class EditorControl;
class FileWatch;
class HeaderDialog;
struct HeaderFields;
class RecentFiles;
class Prompts;
class SeparatorLine;
class PackageCommands;
class SourceCheckCommands;
class StepList;
class StepListProblems;
class WindowMenus;

// The main window: the document editor, the step list, the step-type list
// with Insert, the entry panel for a new step's body, and the file, action
// and list buttons, beneath a menu bar that holds every command.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(Prompts &prompts, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Rebuilds the step list and the line table from the document.
    void reloadList();
    // The header dialog's Generate: the document's header lines give way to
    // a block composed from the fields, as one undoable edit.
    void generateHeader(const quillmark::HeaderFields &fields);

    // Opens a readme as Open does, without the file dialog: a file that cannot
    // be read is reported, and a modified document is asked about first.
    // False when nothing was opened.
    bool openFile(const QString &path);

    // Keeps the window's size and place, the recent files and the zoom in
    // these settings from now on (the window takes them over), and takes the
    // size and place stored there. Without settings nothing outlives the window.
    void useSettings(QSettings *settings);
    RecentFiles *recentFiles() const { return m_recentFiles; }
    FindBar *findBar() const { return m_findBar; }
    DocumentStatus *documentStatus() const { return m_documentStatus; }
    EditorZoom *zoom() const { return m_zoom; }
    LineNumberGutter *lineNumbers() const { return m_lineNumbers; }
    ReadmeHighlighter *highlighter() const { return m_highlighter; }

    EditorControl *readme() const { return m_readme; }
    EditorControl *newField() const { return m_newBodyEditor; }
    // The header dialog while it is loaded, else null.
    HeaderDialog *headerDialog() const;
    WindowMenus *menus() const { return m_menus; }
    // The area beneath the menu bar that holds the controls.
    QWidget *clientArea() const;

    const QString &savedText() const { return m_savedText; }
    qint32 marginWidth() const { return m_marginWidth; }
    TextEncoding documentEncoding() const { return m_document.format().encoding; }
    // The file last opened or saved; empty while there is none.
    const QString &filePath() const { return m_document.path(); }
    // Whether the document differs from what was last opened or saved, or
    // from the empty start.
    bool isDocumentModified() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void createEditingAids();
    void createMenus();
    void createFileMenu(WindowMenus &menus);
    void createEditMenu(WindowMenus &menus);
    void createStepsAndCheckMenus(WindowMenus &menus);
    void createViewMenu();
    void createButtonKeys();
    void openFindBar(bool withReplace);
    void fitOnScreen();
    void openRecent(const QString &path);
    void createSourceCheckCommands();
    void createPackageCommands();
    void connectSignals();
    void applyIdleLayout(bool includingCancelButton);
    void applyComposingLayout();
    void updateComposingCommands();
    void refitMargin(EditorControl &editor);

    // New: an empty, untitled document, once the one shown may go.
    void newDocument();
    void runInFocusedEditor(const char *slot);
    void showAbout();
    void openStepListMenu();

    void insertClicked();
    void addClicked();
    void cancelClicked();
    void renumberClicked();
    void openClicked();
    void createHeadersClicked();
    void draftStepsClicked();
    void nodeClicked(QTreeWidgetItem *node);
    void showLine(qint32 line);

    // Save: straight to the file when there is one, else as Save As does.
    // Save As (the Save button): asks for a name, starting at the file.
    // Each returns whether the document was written.
    bool save();
    bool saveAs();
    bool saveTo(const QString &path);
    // Shows a file read from the path as the document, with a new undo
    // history; an empty path and result make a new, untitled document.
    void showOpened(const QString &path, const OpenResult &opened);
    // Loads the document's file anew, as it is on disk.
    void reloadFromDisk();
    // Another program may have changed the file: asks whether to reload it.
    void fileTouched();
    // Cancel's part in the document: takes out the marker Insert appended.
    void removeComposedMarker();
    void forgetComposedMarker();

    // Asks about a modified document before it is closed or replaced; true
    // when it may go (not modified, saved, or discarded).
    bool maySetDocumentAside();
    // The editor's text is now the document's clean text, given if at hand.
    void markClean(const QString &cleanText = QString());
    void updateTitle();
    QString documentName() const;
    void headerDialogAfterOpen();

    bool handleEditorKey(QKeyEvent *event);
    bool handleChildDrag(QEvent *event);
    void openDroppedFile(const QMimeData *mime);

    Prompts &m_prompts;

    ClientArea *m_client = nullptr;
    WindowMenus *m_menus = nullptr;
    QSettings *m_settings = nullptr;
    RecentFiles *m_recentFiles = nullptr;
    FolderMemory *m_folderMemory = nullptr;
    FindBar *m_findBar = nullptr;
    DocumentStatus *m_documentStatus = nullptr;
    EditorZoom *m_zoom = nullptr;
    LineNumberGutter *m_lineNumbers = nullptr;
    CleanLines *m_cleanLines = nullptr;
    ReadmeHighlighter *m_highlighter = nullptr;

    StepList *m_stepList = nullptr;
    StepListProblems *m_stepListProblems = nullptr;
    EditorControl *m_readme = nullptr;
    SeparatorLine *m_entryPanelTop = nullptr;
    QLineEdit *m_newMarkerBox = nullptr;
    EditorControl *m_newBodyEditor = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    SeparatorLine *m_separatorDark = nullptr;
    SeparatorLine *m_separatorLight = nullptr;
    CaptionedFrame *m_fileFrame = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    CaptionedFrame *m_actionsFrame = nullptr;
    QPushButton *m_renumberButton = nullptr;
    QPushButton *m_createHeadersButton = nullptr;
    CaptionedFrame *m_listFrame = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_insertButton = nullptr;
    QComboBox *m_stepTypeList = nullptr;
    QAction *m_draftStepsAction = nullptr;
    SourceCheckCommands *m_sourceCheck = nullptr;
    PackageCommands *m_packageCommands = nullptr;

    QPointer<HeaderDialog> m_headerDialog;

    // While a step is composed (the entry panel shown): the text before
    // Insert, and where the lines Insert appended are now, however the
    // document has been edited around them since; Cancel removes just those.
    bool m_composing = false;
    QString m_savedText;
    QTextCursor m_composedStart;
    QTextCursor m_composedEnd;
    qint32 m_marginWidth = 0;

    // The file, its format and what tells its clean text; and the clean
    // text's size in the editor's characters, which settles most comparisons
    // without reading the text.
    Document m_document;
    int m_cleanCharacterCount = 1;
    FileWatch *m_fileWatch = nullptr;
    // The file as it was when the user was last asked about a change to it.
    FileStamp m_askedAbout;
    bool m_askingAboutFile = false;
};

} // namespace quillmark
