#pragma once

#include <QString>

// The plain-text reports of the schema check and the repair, as the maintenance tab shows them.
namespace vq {

struct DatabaseHealthSummary;
struct DatabaseRepairResult;

QString format_database_health_report(const DatabaseHealthSummary& summary);
QString format_database_repair_report(const DatabaseRepairResult& result);

} // namespace vq
