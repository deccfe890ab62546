// Buffered log writer. The main program's log starts empty at each program start and is cut
// to zero once it grows past 10 MiB; the watchdog's log (Mode::Append) is kept across starts
// and never cut.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ILogFile {
 public:
  virtual ~ILogFile() = default;
  virtual int Open() = 0;
  virtual int Close() = 0;
  virtual int Flush() = 0;
  virtual int Write(const void* data, uint32_t size) = 0;
  virtual int SetBufferSize(uint32_t size) = 0;
};

class CLogFile : public ILogFile {
 public:
  enum class Mode { Replace, Append };
  static constexpr uint64_t kSizeCut = 10485760;

  CLogFile(const std::string& path, uint32_t bufferSize, Mode mode = Mode::Replace);
  ~CLogFile() override;
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // 0, or -1 when the file cannot be opened.
  int Open() override;
  int Close() override;
  int Flush() override;
  // Opens the file when needed; 0, or -1 when it cannot be opened.
  int Write(const void* data, uint32_t size) override;
  int SetBufferSize(uint32_t size) override;

  const std::string& Path() const { return m_Path; }

 private:
  void CutIfTooLarge();
  void WriteToFile(const void* data, size_t size);

  int m_File = -1;
  std::vector<unsigned char> m_Buffer;  // its size is the buffer size
  uint32_t m_Fill = 0;
  std::string m_Path;
  Mode m_Mode;
  std::recursive_mutex m_Lock;  // held around every file write
};
