// quillmark's command line: --version and --help answer without any display,
// an unknown option is refused.

#include <QProcess>
#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        // Also what run() gives for a program that crashed or was killed, so it never equals an
        // expected 0 or 1.
        int exitCode = -1;
        QString out;
        QString err;
    };
    // With no display and no platform chosen: a window system would fail to start.
    static Run run(const QStringList &arguments, bool offscreen = false)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed from the copy of the test's own environment, so that a desktop session around
        // the test does not lend the program a display.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (offscreen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUILLMARK_PROGRAM), arguments);
        // A program that hangs is killed after 30 seconds and then waited for, so that it has
        // ended before p is destroyed.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

private slots:
    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        const QString version = QStringLiteral("quillmark " QUILLMARK_VERSION);
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-v") << QStringList{"-v"} << version;
        // An empty first line marks help output, which is tested for two of its parts instead.
        QTest::newRow("--help") << QStringList{"--help"} << QString();
        QTest::newRow("window-system option before it")
            << QStringList{"-platform", "offscreen", "--version"} << version;
    }
    void answersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const Run r = run(arguments);
        QCOMPARE(r.exitCode, 0);
        if (!firstLine.isEmpty()) {
            // Section 0 to 0 is the text before the first line end.
            QCOMPARE(r.out.section(QLatin1Char('\n'), 0, 0), firstLine);
        } else {
            QVERIFY2(r.out.contains(QStringLiteral("[FILE]")), qPrintable(r.out));
            QVERIFY(r.out.contains(QStringLiteral("--version")));
        }
    }

    void refusesAnUnknownOption()
    {
        // With the offscreen platform, this run does not depend on a display either.
        const Run r = run({QStringLiteral("--no-such-option")}, true);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("no-such-option")), qPrintable(r.err));
    }
};

// No application object is made; waitForFinished() blocks without an event loop.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
