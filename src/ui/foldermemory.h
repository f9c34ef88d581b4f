#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QSettings;

namespace quillmark {

// The folders a document was last checked or drafted against (the forum's
// folder, the mod's package, the stock and modded forums of a draft),
// remembered per document in the settings, so that the folder dialogs start
// there the next time, across restarts. Without settings they last as long
// as the window.
class FolderMemory : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Source, Package, DraftStock, DraftModded };

    // documentPath: the file the window works on (empty while untitled).
    FolderMemory(std::function<QString()> documentPath, QObject *parent);
    void setSettings(QSettings *settings);

    // The folder remembered for the current document, or empty.
    QString folder(Kind kind) const;
    void remember(Kind kind, const QString &folder);

private:
    QString key(Kind kind) const;

    std::function<QString()> m_documentPath;
    QSettings *m_settings = nullptr;
    QHash<QString, QString> m_session; // used without settings
};

} // namespace quillmark
