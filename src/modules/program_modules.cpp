#include "modules/program_modules.h"

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>

#include <array>

namespace korvanel {

namespace {

// The folder of the running executable, as the kernel knows it (symbolic links resolved);
// empty when it cannot be told. Never from argv[0], the search path or the working folder.
QString executableFolder() {
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return QString();
    const QString file = QFile::decodeName(QByteArray(path.data(), length));
    if (!QDir::isAbsolutePath(file)) return QString();
    return QFileInfo(file).absolutePath();
}

}  // namespace

QStringList moduleFolders() {
    const QString own = executableFolder();
    if (own.isEmpty()) return {};
    const QDir executable(own);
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
    if (folders.isEmpty()) {
        return {nullptr, moduleFileName(name) +
                             QStringLiteral(" cannot be looked for: the program's own folder is "
                                            "unknown (/proc/self/exe)")};
    }
    return {nullptr, moduleFileName(name) + QStringLiteral(" is not in ") +
                         folders.join(QStringLiteral(" or "))};
}

}  // namespace korvanel
