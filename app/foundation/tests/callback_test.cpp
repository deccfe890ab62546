#include "foundation/callback.h"

#include <gtest/gtest.h>

namespace {

struct Consumer {
  int OnBlock(void* block) {
    last = block;
    return 0x1FF;  // only the low byte comes back
  }
  static int OnBlockStatic(void* target, void* block, int reserved) {
    static_cast<Consumer*>(target)->last = block;
    static_cast<Consumer*>(target)->reserved = reserved;
    return 7;
  }
  void* last = nullptr;
  int reserved = -1;
};

TEST(Callback, MemberCallbackInvokesTargetAndReturnsLowByte) {
  Consumer c;
  const CMemberCallback<Consumer>::Member member = &Consumer::OnBlock;
  CMemberCallback<Consumer> cb(&c, member);
  int block = 0;
  EXPECT_EQ(cb.Invoke(&block, nullptr), 0xFF);
  EXPECT_EQ(c.last, &block);
  EXPECT_EQ(cb.GetData(), &member);
}

TEST(Callback, FunctionCallbackPassesTargetArgumentAndZero) {
  Consumer c;
  const CFunctionCallback::Function fn = &Consumer::OnBlockStatic;
  CFunctionCallback cb(&c, fn);
  int block = 0;
  EXPECT_EQ(cb.Call(&block), 7);
  EXPECT_EQ(c.last, &block);
  EXPECT_EQ(c.reserved, 0);
}

TEST(Callback, EqualityFollowsTargetAndPointerObject) {
  Consumer c, d;
  const CMemberCallback<Consumer>::Member m1 = &Consumer::OnBlock;
  const CMemberCallback<Consumer>::Member m2 = &Consumer::OnBlock;
  CMemberCallback<Consumer> a(&c, m1), sameObject(&c, m1), otherObject(&c, m2), otherTarget(&d, m1);
  EXPECT_TRUE(a == sameObject);
  EXPECT_FALSE(a == otherObject);  // same member, different member-pointer object
  EXPECT_FALSE(a == otherTarget);

  std::unique_ptr<CCallbackBase> clone = a.Clone();
  EXPECT_TRUE(*clone == a);
  EXPECT_EQ(static_cast<CMemberCallback<Consumer>&>(*clone).GetTarget(), &c);
  EXPECT_EQ(otherTarget.GetTarget(), &d);
  int block = 0;
  clone->Call(&block);
  EXPECT_EQ(c.last, &block);

  const CFunctionCallback::Function fn = &Consumer::OnBlockStatic;
  CFunctionCallback f(&c, fn);
  std::unique_ptr<CCallbackBase> fclone = f.Clone();
  EXPECT_TRUE(*fclone == f);
  EXPECT_EQ(fclone->Call(&block), 7);
}

}  // namespace
