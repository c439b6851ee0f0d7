#include "app/shell.h"

int main(int argc, char** argv) {
    return korvanel::runApplication(argc, argv);
}
