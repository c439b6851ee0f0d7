/*
 * Passes the array's bytes as a view to replaceFile and returns the failure's reason as a QString,
 * or nothing when the replace succeeded.
 */
#include "report_window/report_file.h"

#include <string_view>

#include "platform/durable_file.h"
#include "ui/qt_text.h"

namespace korvanel {

std::optional<QString> writeFileReplacing(const QString& path, const QByteArray& bytes) {
    const auto failure = replaceFile(
        pathOf(path), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (failure) return qText(failure->reason);
    return std::nullopt;
}

}  // namespace korvanel
