/*
 * Writes the exception being handled to Qt's log as one warning.
 */
#include "platform/Log.h"

#include <QString>
#include <QtDebug>

#include <exception>

namespace kiostra {

void logCaught(std::string_view where) noexcept
{
    const QString place = QString::fromUtf8(where.data(), qsizetype(where.size()));
    try {
        // Rethrown to recover its type; with no exception in flight this ends in std::terminate.
        throw;
    } catch (const std::exception& e) {
        qWarning().noquote() << place << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << place << "failed with an unknown error";
    }
}

} // namespace kiostra
