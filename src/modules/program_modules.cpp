/*
 * Finds a module's library file in a short list of folders built from the executable's own folder
 * and loads it with QPluginLoader, returning either the plugin's instance or a problem that names
 * the path or the folders sought.
 */
#include "modules/program_modules.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include "platform/path_text.h"
#include "platform/user_folders.h"

namespace korvanel {

namespace {

// The folder of the running executable, as the system knows it (symbolic links resolved);
// empty when it cannot be told.
QString ownFolder() {
    const std::string folder = utf8Of(executableFolder());
    return QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()));
}

}  // namespace

QStringList moduleFolders() {
    const QString own = ownFolder();
    // Without the executable's folder no list is built, and loadModule then says that the module
    // cannot be looked for.
    if (own.isEmpty()) return {};
    const QDir executable(own);
    QStringList folders;
    // The relative path in KORVANEL_MODULES_FROM_BINDIR is joined to the executable's folder and
    // cleaned of its "." and ".." parts.
    folders << QDir::cleanPath(executable.filePath(QStringLiteral(KORVANEL_MODULES_FROM_BINDIR)));
    folders << executable.absolutePath();
    folders.removeDuplicates();
    return folders;
}

QString moduleFileName(const QString& name) {
#if defined(Q_OS_WIN)
    return name + QStringLiteral(".dll");
#else
    return name + QStringLiteral(".so");
#endif
}

LoadedModule loadModule(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(moduleFileName(name));
        const QFileInfo file(path);
        if (!file.exists()) continue;
        // The first folder that holds the name ends the search, even when what stands there is no
        // regular file or fails to load.
        if (!file.isFile()) return {nullptr, path + QStringLiteral(": not a regular file")};
        QPluginLoader loader(path);
        QObject* instance = loader.instance();
        if (!instance) return {nullptr, path + QStringLiteral(": ") + loader.errorString()};
        return {instance, QString()};
    }
    if (folders.isEmpty()) {
        return {nullptr, moduleFileName(name) +
                             QStringLiteral(" cannot be looked for: the program's own folder is "
                                            "unknown")};
    }
    return {nullptr, moduleFileName(name) + QStringLiteral(" is not in ") +
                         folders.join(QStringLiteral(" or "))};
}

}  // namespace korvanel
