#pragma once
// What a window asks of a report window: the report's number and the period it covers. The
// requester hands it over with the criteria; no report reads a shared variable for it.
#include <QDate>

#include <string>

namespace kiostra {

struct ReportRequest {
    std::string number; // as the criteria window's catalogue gives it: "1", "2", ... "15"
    QDate from, to;     // both days included; left invalid by a request for a report without one
};

} // namespace kiostra
