// Renders the two windows (the main one idle, with its find bar, and while a
// step is composed; the header dialog) to PNG files, so their look can be reviewed without
// a display: quillmark-screenshots OUTPUT_FOLDER (run on the offscreen platform).
// At a scale factor of 2 (QT_SCALE_FACTOR=2) the files are named NAME@2x.png.

#include "document/composition.h"
#include "document/headerblock.h"
#include "document/stepmarker.h"
#include "editor/editorcontrol.h"
#include "ui/findbar.h"
#include "ui/headerdialog.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

using namespace quillmark;

namespace {

// Prompts for an unattended run: every dialog is cancelled.
class SilentPrompts : public Prompts
{
public:
    QString askLine(QWidget *, const QString &, const QString &) override { return {}; }
    QString askOpenFileName(QWidget *, const QString &, const QString &) override { return {}; }
    QString askSaveFileName(QWidget *, const QString &, const QString &) override { return {}; }
    void showMessage(QWidget *, const QString &, const QString &, const QString &) override {}
    UnencodableAnswer askUnencodable(QWidget *, qsizetype) override
    {
        return UnencodableAnswer::Cancel;
    }
    SaveChangesAnswer askSaveChanges(QWidget *, const QString &) override
    {
        return SaveChangesAnswer::Cancel;
    }
};

QString SampleReadme()
{
    HeaderFields f;
    f.Title = QStringLiteral("Quick Quote");
    f.Version = QStringLiteral("1.0");
    f.Versions = QStringLiteral("1.2.*");
    f.Date = QStringLiteral("2026-12-22");
    f.Author = QStringLiteral("A. Author");
    f.Description = QStringLiteral("Adds a quote button to every post.");
    f.AffectsDB = AffectsDbChoice::No;
    f.Files = QStringLiteral("viewtopic.php lang/English/topic.php");
    QString text;
    text = AppendStepMarker(text, 1, QStringLiteral("UPLOAD"), {}).text;
    text = AppendStepBody(text, QStringLiteral("files/quickquote.js to /include/"));
    text = AppendStepMarker(text, 2, QStringLiteral("OPEN"), {}).text;
    text = AppendStepBody(text, QStringLiteral("viewtopic.php"));
    text = AppendStepMarker(text, 3, QStringLiteral("FIND"), QStringLiteral("57")).text;
    text = AppendStepBody(text, QStringLiteral("<div class=\"postfootright\">"));
    text = AppendStepMarker(text, 4, QStringLiteral("AFTER, ADD"), {}).text;
    text = AppendStepBody(text, QStringLiteral("<a href=\"#\" onclick=\"quote()\">Quote</a>"));
    return Generate(f, text);
}

bool Save(QWidget &w, const QString &folder, const QString &name)
{
    // Whatever waits for the event loop (the colours of the lines in view,
    // the status bar) is done first.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 100)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const qreal ratio = w.devicePixelRatioF();
    const QString suffix = ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio);
    const QString path = folder + QLatin1Char('/') + name + suffix + QStringLiteral(".png");
    const bool ok = w.grab().save(path);
    QTextStream(stdout) << (ok ? "wrote " : "could not write ") << path << '\n';
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    SilentPrompts prompts;
    MainWindow window(prompts);
    window.readme()->setText(SampleReadme());
    window.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
    window.show();
    bool ok = Save(window, out, QStringLiteral("main-idle"));

    // The find bar with its replace row, searching for a regular expression.
    FindBar *bar = window.findBar();
    window.readme()->setSelStart(0);
    bar->open(window.readme(), true);
    bar->findChild<QCheckBox *>(QStringLiteral("RegularExpression"))->setChecked(true);
    bar->findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(QStringLiteral("\\d+\\."));
    bar->findChild<QLineEdit *>(QStringLiteral("ReplaceText"))->setText(QStringLiteral("\\0"));
    bar->findNext();
    bar->countNow();
    ok = Save(window, out, QStringLiteral("main-find")) && ok;
    bar->close();

    window.findChild<QComboBox *>(QStringLiteral("Options"))->setCurrentIndex(6);
    window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    window.newField()->setText(QStringLiteral("$quote = true;"));
    ok = Save(window, out, QStringLiteral("main-composing")) && ok;

    window.findChild<QPushButton *>(QStringLiteral("Open_Header"))->click();
    ok = Save(*window.headerDialog(), out, QStringLiteral("headers")) && ok;
    return ok ? 0 : 1;
}
