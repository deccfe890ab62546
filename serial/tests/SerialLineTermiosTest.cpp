// The termios record built from line settings (apart from <termios.h>: termios2 comes from the
// kernel headers).
#include <asm/termbits.h>
#include <gtest/gtest.h>

#include "../SerialLine.h"

namespace {

struct TermiosCase {
  uint32_t baud, dataBits, stopBits, parity, dtr, rts;
  bool valid;
  tcflag_t size, parityFlags;
};

void PrintTo(const TermiosCase& c, std::ostream* os) {
  *os << c.baud << "_" << c.dataBits << "_stop" << c.stopBits << "_parity" << c.parity << "_dtr" << c.dtr << "_rts"
      << c.rts;
}

class SerialLineTermiosTest : public testing::TestWithParam<TermiosCase> {};

TEST_P(SerialLineTermiosTest, BuildsTheRecord) {
  const TermiosCase& c = GetParam();
  SerialLineSettings s;
  s.baudRate = c.baud;
  s.byteSize = c.dataBits;
  s.stopBits = c.stopBits;
  s.parity = c.parity;
  s.parityCheck = c.parity != 0;
  s.dtrControl = c.dtr;
  s.rtsControl = c.rts;
  s.outxCtsFlow = c.rts != 0;
  // a record as a previous user may have left it: canonical, echoing, 7E2 at 2400 with XON/XOFF
  termios2 tio{};
  tio.c_iflag = ICRNL | IXON | IXOFF | ISTRIP;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_lflag = ICANON | ECHO | ISIG;
  tio.c_cflag = B2400 | CS7 | PARENB | CSTOPB;
  tio.c_cc[VMIN] = 1;
  ASSERT_EQ(SetLineTermios(s, &tio), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
  EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags);
  EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parity != 0);
  EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.stopBits != 0);
  EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.rts != 0);
  EXPECT_EQ(tio.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
  EXPECT_EQ(tio.c_ospeed, c.baud);
  EXPECT_EQ(tio.c_ispeed, c.baud);
  EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_cc[VMIN], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialLineTermiosTest,
    testing::Values(TermiosCase{9600, 8, 0, 0, 0, 0, true, CS8, 0},
                    TermiosCase{110, 7, 2, 1, 1, 1, true, CS7, PARENB | PARODD},
                    TermiosCase{56000, 6, 2, 2, 2, 2, true, CS6, PARENB},
                    TermiosCase{14400, 5, 1, 3, 0, 3, true, CS5, PARENB | CMSPAR | PARODD},
                    TermiosCase{115200, 8, 0, 4, 0, 0, true, CS8, PARENB | CMSPAR},
                    TermiosCase{9600, 5, 0, 0, 0, 0, true, CS5, 0}, TermiosCase{9600, 4, 0, 0, 0, 0, false, 0, 0},
                    TermiosCase{9600, 9, 0, 0, 0, 0, false, 0, 0}, TermiosCase{9600, 8, 1, 0, 0, 0, false, 0, 0},
                    TermiosCase{9600, 5, 2, 0, 0, 0, false, 0, 0}, TermiosCase{9600, 8, 3, 0, 0, 0, false, 0, 0},
                    TermiosCase{9600, 8, 0, 5, 0, 0, false, 0, 0}, TermiosCase{9600, 8, 0, 0, 3, 0, false, 0, 0},
                    TermiosCase{9600, 8, 0, 0, 0, 4, false, 0, 0}));

}  // namespace
