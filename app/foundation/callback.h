// Bound callbacks: a target object and a data word, compared by both. The data word is the
// address of the member- or function-pointer object the callback was built from, so two
// callbacks built from different such objects differ even when they name the same function.
#pragma once
#include <cstdint>
#include <memory>

class CCallbackBase {
 public:
  CCallbackBase(void* target, const void* data) : m_Target(target), m_Data(data) {}
  CCallbackBase(const CCallbackBase&) = default;
  CCallbackBase& operator=(const CCallbackBase&) = delete;
  virtual ~CCallbackBase() = default;

  virtual std::unique_ptr<CCallbackBase> Clone() const = 0;
  // Invokes the target; the low byte of its result.
  virtual uint8_t Call(void* argument) = 0;

  bool operator==(const CCallbackBase& other) const { return m_Target == other.m_Target && m_Data == other.m_Data; }
  uint8_t Invoke(void* a, void* /*b*/) { return Call(a); }
  const void* GetData() const { return m_Data; }

 protected:
  void* m_Target;
  const void* m_Data;
};

// Calls `(target->*member)(argument)`.
template <class T>
class CMemberCallback : public CCallbackBase {
 public:
  using Member = int (T::*)(void*);
  CMemberCallback(T* target, const Member& member) : CCallbackBase(target, &member), m_Member(member) {}

  std::unique_ptr<CCallbackBase> Clone() const override { return std::make_unique<CMemberCallback>(*this); }
  uint8_t Call(void* argument) override { return static_cast<uint8_t>((GetTarget()->*m_Member)(argument)); }
  T* GetTarget() const { return static_cast<T*>(m_Target); }

 private:
  Member m_Member;
};

// Calls `function(target, argument, 0)`.
class CFunctionCallback : public CCallbackBase {
 public:
  using Function = int (*)(void* target, void* argument, int reserved);
  CFunctionCallback(void* target, const Function& function) : CCallbackBase(target, &function), m_Function(function) {}

  std::unique_ptr<CCallbackBase> Clone() const override { return std::make_unique<CFunctionCallback>(*this); }
  uint8_t Call(void* argument) override { return static_cast<uint8_t>(m_Function(m_Target, argument, 0)); }

 private:
  Function m_Function;
};
