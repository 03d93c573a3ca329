#include "app/gui/shell/application_startup.h"

// The application takes no command-line arguments.
int main() {
    return vq::run_application();
}
