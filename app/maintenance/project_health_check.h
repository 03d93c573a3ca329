#pragma once

#include <QString>
#include <iostream>
#include <string>
#include <vector>

// The installation check a user can run on its own (scripts/check_project_health): the program
// folder's layout, the language files, the database and its schema, and what playback needs.
namespace vq {

struct HealthFinding {
    bool ok = false;
    QString subject;
    QString detail;
};

// Every finding of the program folder currently set, in the order checked.
std::vector<HealthFinding> check_project_health();
// "OK   subject: detail" or "FAIL subject: detail".
QString format_health_finding(const HealthFinding& finding);

// Prints one line per finding; exit status 0 only when every finding holds, 1 otherwise, 2 for
// arguments (it takes none).
int main_check_project_health(const std::vector<std::string>& arguments,
                              std::ostream& out = std::cout, std::ostream& err = std::cerr);

} // namespace vq
