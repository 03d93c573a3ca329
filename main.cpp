#include "app/gui/assembly/application_startup.h"

// The application takes no command-line arguments.
int main() {
    return vq::run_application();
}
