// The program's entry: everything happens in runProcess.
#include "markdown/Program.h"

int main(int argc, char** argv) {
    return markdown::runProcess(argc, argv);
}
