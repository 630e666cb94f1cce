// motestudio: the editor executable. The shell is the event loop and the frame (app.cpp).
#include "shell/app.h"

int main(int argc, char** argv) {
    return motestudio::run(argc, argv);
}
