/* The floor for static-array's run time: the same work in plain C with
   stdio, linked statically. Same 10 draws, same 20 lines, one flush each. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(void)
{
    static int r[10];
    int i;

    srand((unsigned)time(NULL));
    for (i = 0; i < 10; ++i) {
        r[i] = rand();
        printf("%d\n", r[i]);
        fflush(stdout);
    }
    for (i = 0; i < 10; ++i) {
        printf("*(p + %d) : %d\n", i, r[i]);
        fflush(stdout);
    }
    return 0;
}
