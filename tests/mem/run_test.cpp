// keel run calls every MEM routine with QuickBASIC's argument passing: the
// elements of dynamic arrays by segment and offset, typed variables for
// the expanded-memory elements, strings for records and the saved table.

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

TEST(MemRoutines, ABasicProgramCallsEachOfThem) {
    const testing::RunResult r = testing::run_basic(
        "CALL GETLIMM(t%, f%): PRINT t%; f%\n"
        "CALL GETLIMV(ma%, mi%): PRINT ma%; mi%\n"
        "CALL EMSOPEN(10000, 2, h%, s%): PRINT s%\n"
        "v& = 123456: CALL EMSPUT(h%, 9000, v&): w& = 0: CALL EMSGET(h%, 9000, w&): PRINT w&\n"
        "CALL GETLIMHANDLES(n%): PRINT n%\n"
        "CALL EMSBUFFER(sz%): t$ = SPACE$(sz%): CALL EMSSAVE(t$): PRINT sz%; ASC(t$); ASC(MID$(t$, 3))\n"
        "CALL EMSREST(t$): CALL EMSCLOSE(h%): CALL GETLIMM(t%, f%): PRINT f%\n"
        "'$DYNAMIC\n"
        "DIM a(1 TO 100) AS INTEGER, b(1 TO 100) AS INTEGER\n"
        "FOR i = 1 TO 100: a(i) = i * 3: NEXT\n"
        "CALL LOPEN(100, lh%, s%): PRINT s%\n"
        "CALL LPUT(lh%, VARSEG(a(1)), VARPTR(a(1)), 100)\n"
        "CALL LGET(lh%, VARSEG(b(1)), VARPTR(b(1)), 100): PRINT b(1); b(100)\n"
        "CALL LCLOSE(lh%)\n"
        "CALL BLOCKMOVE(VARSEG(a(3)), VARPTR(a(3)), VARSEG(b(1)), VARPTR(b(1)), 4, 0): PRINT b(1); b(2)\n"
        "CALL MEMSWAP(VARSEG(a(1)), VARPTR(a(1)), VARSEG(a(2)), VARPTR(a(2)), 2): PRINT a(1); a(2)\n"
        "CALL FARPOKE(VARSEG(b(3)), VARPTR(b(3)), &H1234): CALL FARPOKEI(VARSEG(b(4)), VARPTR(b(4)), -2): PRINT b(3); b(4)\n"
        "DIM rec(1 TO 10) AS INTEGER\n"
        "FOR k% = 1 TO 5: r$ = STRING$(4, 64 + k%): CALL DPUTREC(VARSEG(rec(1)), VARPTR(rec(1)), k%, r$): NEXT\n"
        "CALL DRECINS(VARSEG(rec(1)), VARPTR(rec(1)), 2, 4, 5)\n"
        "CALL DRECDEL(VARSEG(rec(1)), VARPTR(rec(1)), 1, 4, 5)\n"
        "g$ = SPACE$(20): CALL DGETREC(VARSEG(rec(1)), VARPTR(rec(1)), 1, g$): PRINT g$\n"
        "CALL EXTMEM(k1%): CALL GETEXTM(k2%): PRINT k1%; k2%\n"
    );
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              " 128  128 \n 4  0 \n 0 \n 123456 \n 2 \n 77  1  2 \n 128 \n"  // status, typed arrays, table
              " 0 \n 3  300 \n"                                                  // word blocks
              " 9  12 \n 6  3 \n 52 -2 \n"                                       // moves, swaps, pokes
              "BBBBBBBBCCCCDDDDDDDD\n"                                            // records
              " 15360  15360 \n");
}

}  // namespace
}  // namespace keel
