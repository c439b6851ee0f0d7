/*
 * Passes a Qt path and byte array to replaceFile: the path is encoded to the platform's file-name
 * bytes with QFile::encodeName, and a failure's reason is returned as a QString.
 */
#include "report/report_file.h"

#include <QFile>

#include <string_view>

#include "platform/durable_file.h"

namespace korvanel {

std::optional<QString> writeFileReplacing(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const auto failure =
        replaceFile(std::filesystem::path(name.toStdString()),
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (failure) return QString::fromStdString(failure->reason);
    return std::nullopt;
}

}  // namespace korvanel
