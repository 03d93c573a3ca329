// Checks the installation of the program folder this program was installed into.
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/maintenance/project_health_check.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // This program lives in <program folder>/scripts.
    vq::set_program_folder(vq::path_parent(vq::executable_folder()));
    return vq::main_check_project_health({argv + 1, argv + argc});
}
