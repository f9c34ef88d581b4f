/*
 * Keeps a newest-first list of file paths and mirrors it in a menu. A change goes through store(),
 * which writes to the settings, or to m_files without them, and then rebuilds the menu from
 * files(). Triggering an entry just emits openRequested with its path; opening the file is left to
 * the receiver.
 */
#include "ui/recentfiles.h"

#include "files/nativepath.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace quillmark {

namespace {

const QString kKey = QStringLiteral("recentFiles");

// A name's bytes not valid as UTF-8 shown as Latin-1 characters; "&" shown,
// not taken for a mnemonic.
QString MenuText(int index, const QString &path)
{
    QString shown = path;
    for (QChar &c : shown) {
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            c = QChar(c.unicode() - 0xDC00);
    }
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The path goes in last, so a "%1" within it is not taken for a place marker. Indexes 0 to 8
    // get the mnemonics 1 to 9; the tenth entry is shown bare.
    return index < 9 ? QStringLiteral("&%1 %2").arg(index + 1).arg(shown) : shown;
}

} // namespace

RecentFiles::RecentFiles(QMenu &menu, QSettings *settings, QObject *parent)
    : QObject(parent), m_menu(menu), m_settings(settings)
{
    fillMenu();
}

void RecentFiles::setSettings(QSettings *settings)
{
    // Nothing is copied or merged: the menu now shows what the new settings hold.
    m_settings = settings;
    fillMenu();
}

QStringList RecentFiles::files() const
{
    if (!m_settings)
        return m_files;
    // Kept as the names' bytes, which any name survives.
    QStringList files;
    for (const QVariant &v : m_settings->value(kKey).toList())
        files.append(PathFromNative(v.toByteArray()));
    return files;
}

void RecentFiles::store(const QStringList &files)
{
    if (m_settings) {
        QVariantList bytes;
        for (const QString &f : files)
            bytes.append(NativePath(f));
        m_settings->setValue(kKey, bytes);
    } else {
        m_files = files;
    }
    fillMenu();
}

void RecentFiles::remember(const QString &path)
{
    // Made absolute, so that a file named relatively and in full becomes one entry.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = files();
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kKept)
        list.removeLast();
    store(list);
}

void RecentFiles::forget(const QString &path)
{
    QStringList list = files();
    // The path is compared as it stands, so it must be spelled as files() returns it. An unknown
    // path writes nothing.
    if (list.removeAll(path) > 0)
        store(list);
}

void RecentFiles::clear()
{
    store({});
}

void RecentFiles::fillMenu()
{
    m_menu.clear();
    const QStringList list = files();
    for (int i = 0; i < list.size(); ++i) {
        QAction *action = m_menu.addAction(MenuText(i, list[i]));
        action->setObjectName(QStringLiteral("recentFile%1").arg(i + 1));
        connect(action, &QAction::triggered, this,
                [this, path = list[i]] { emit openRequested(path); });
    }
    if (!list.isEmpty())
        m_menu.addSeparator();
    QAction *clearAction = m_menu.addAction(tr("&Clear the list"));
    clearAction->setObjectName(QStringLiteral("clearRecentFiles"));
    clearAction->setEnabled(!list.isEmpty());
    connect(clearAction, &QAction::triggered, this, &RecentFiles::clear);
}

} // namespace quillmark
