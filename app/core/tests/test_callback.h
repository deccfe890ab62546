// A bound callback for tests: hands each argument to a std::function.
#pragma once
#include <functional>

#include <memory>

#include "foundation/callback.h"

template <class Arg>
class TestCallback : public CCallbackBase {
 public:
  explicit TestCallback(std::function<void(Arg*)> body) : CCallbackBase(nullptr, 0), m_Body(std::move(body)) {}
  std::unique_ptr<CCallbackBase> Clone() const override { return std::make_unique<TestCallback>(m_Body); }
  uint8_t Call(void* argument) override {
    m_Body(static_cast<Arg*>(argument));
    return 1;
  }

 private:
  std::function<void(Arg*)> m_Body;
};
