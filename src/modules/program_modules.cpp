#include "modules/program_modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace korvanel {

QStringList moduleFolders() {
    // On Linux the executable's folder comes from /proc/self/exe, not from argv[0].
    const QDir executable(QCoreApplication::applicationDirPath());
    QStringList folders;
    folders << QDir::cleanPath(executable.filePath(QStringLiteral(KORVANEL_MODULES_FROM_BINDIR)));
    folders << executable.absolutePath();
    folders.removeDuplicates();
    return folders;
}

QString moduleFileName(const QString& name) {
    return name + QStringLiteral(".so");
}

LoadedModule loadModule(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(moduleFileName(name));
        const QFileInfo file(path);
        if (!file.exists()) continue;
        if (!file.isFile()) return {nullptr, path + QStringLiteral(": not a regular file")};
        QPluginLoader loader(path);
        QObject* instance = loader.instance();
        if (!instance) return {nullptr, path + QStringLiteral(": ") + loader.errorString()};
        return {instance, QString()};
    }
    return {nullptr, moduleFileName(name) + QStringLiteral(" is not in ") +
                         folders.join(QStringLiteral(" or "))};
}

}  // namespace korvanel
