#include "CorvaleApp.h"

int main(int argc, char** argv) {
    return CorvaleApp::run(argc, argv);
}
