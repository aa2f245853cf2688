// The entry point of a class-library program: the library's WinMain. Programs read no
// command line.
#include <afxwin.h>

int main()
{
    return AfxWinMain();
}
