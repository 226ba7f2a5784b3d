// ZEFRA: copies and moves files, the way the DOS utility always has.
#include "driver/startup.h"

int main(int argc, char** argv) {
    return zefra::run_program(argc, argv);
}
