#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QMenu;
class QSettings;

namespace quillmark {

// The files last opened or saved, newest first, kept in the settings so that
// they outlive the program; shown in the "Open Recent" menu.
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    static constexpr int kKept = 10;

    // settings may be null: the list then lives only as long as the window.
    RecentFiles(QMenu &menu, QSettings *settings, QObject *parent);

    // From now on the list is read from and kept in these settings.
    void setSettings(QSettings *settings);

    QStringList files() const;
    // Puts the file first (once).
    void remember(const QString &path);
    void forget(const QString &path);
    void clear();

signals:
    void openRequested(const QString &path);

private:
    void store(const QStringList &files);
    void fillMenu();

    QMenu &m_menu;
    QSettings *m_settings;
    QStringList m_files; // used without settings
};

} // namespace quillmark
