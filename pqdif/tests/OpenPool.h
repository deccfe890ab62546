// A control opened on a scratch file, for tests of the pool, the elements and the records.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Control.h"
#include "ObjectPool.h"
#include "ce/debug.h"

class OpenPool : public testing::Test {
 protected:
  void SetUp() override {
    m_Path = (std::filesystem::temp_directory_path() /
              ("dovrel_pool_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name())))
                 .string();
    m_Previous = ce::SetDebugSink([this](std::string_view s) { m_Log.append(s); });
    ASSERT_TRUE(m_Control.Open(m_Path.c_str(), 1));
    m_Pool = m_Control.GetObjectPool();
  }
  void TearDown() override {
    m_Control.Close();
    ce::SetDebugSink(m_Previous);
    std::filesystem::remove(m_Path);
  }
  PQDIF_E_Collection* Collection() {
    return static_cast<PQDIF_E_Collection*>(m_Pool->GetElementObject(kElementCollection));
  }
  PQDIF_E_Vector* Vector(INT4 kind = kElementVector) {
    return static_cast<PQDIF_E_Vector*>(m_Pool->GetElementObject(kind));
  }

  std::string m_Path;
  std::string m_Log;
  ce::DebugSink m_Previous;
  PQDIF_Control m_Control;
  PQDObjectPool* m_Pool = nullptr;
};
