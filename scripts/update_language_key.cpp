// Adds or updates one key in a language file of the program folder this program was installed
// into.
#include "app/core/path_text.h"
#include "app/core/program_paths.h"
#include "app/shell/language_file_service.h"

int main(int argc, char** argv) {
    // This program lives in <program folder>/scripts.
    vq::set_program_folder(vq::path_parent(vq::executable_folder()));
    return vq::main_update_key({argv + 1, argv + argc});
}
