// A control opened on a scratch file in a folder of the test's own, for tests of the pool, the
// elements and the records.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Control.h"
#include "ObjectPool.h"
#include "ce/debug.h"
#include "temp_folder.h"

class OpenPool : public testing::Test {
 protected:
  void SetUp() override {
    m_Path = m_Folder / "pool.pqd";
    m_Previous = ce::SetDebugSink([this](std::string_view s) { m_Log.append(s); });
    ASSERT_TRUE(m_Control.Open(m_Path.c_str(), 1));
    m_Pool = m_Control.GetObjectPool();
  }
  void TearDown() override {
    m_Control.Close();
    ce::SetDebugSink(m_Previous);
  }
  PQDIF_E_Collection* Collection() {
    return static_cast<PQDIF_E_Collection*>(m_Pool->GetElementObject(kElementCollection));
  }
  PQDIF_E_Vector* Vector(INT4 kind = kElementVector) {
    return static_cast<PQDIF_E_Vector*>(m_Pool->GetElementObject(kind));
  }

  const TempFolder m_Folder{"dovrel-pool-"};
  std::string m_Path;
  std::string m_Log;
  ce::DebugSink m_Previous;
  PQDIF_Control m_Control;
  PQDObjectPool* m_Pool = nullptr;
};
