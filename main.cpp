#include "app/gui/application_startup.h"

int main(int argc, char** argv) {
    return vq::run_application(argc, argv);
}
