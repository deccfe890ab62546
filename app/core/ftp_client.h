// A small FTP client over TCP sockets: passive transfers, remote folders, single-file download
// and upload, recursive folder upload, listing, raw commands and a readable error report.
//
// Every operation returns 1 on success and 0 on failure; a failure leaves its error for
// ReportLastError: an errno value for local and socket failures, kFtpServerError when the
// server refused the request (its response text is kept). Remote operations fail at once
// while not connected. One object is for one thread at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The server answered with an error; the text is in GetLastResponse.
inline constexpr int kFtpServerError = 12003;

class CFtpClient {
 public:
  CFtpClient();
  virtual ~CFtpClient();
  CFtpClient(const CFtpClient&) = delete;
  CFtpClient& operator=(const CFtpClient&) = delete;

  // Connects and logs in; transfers are passive.
  int Connect(std::string server, int port, std::string user, std::string password);
  int Disconnect();

  int GetCurrentDirectory(std::string* folder);
  int SetCurrentDirectory(std::string folder);
  int CreateDirectory(std::string folder);
  int RemoveDirectory(std::string folder);
  int DeleteFile(std::string remoteFile);

  // Binary transfer. With overwrite 0 an existing local file fails the call. The local file
  // appears only when the whole file arrived.
  int Download(std::string remoteFile, std::string localFile, int overwrite);
  // Binary transfer. With send 0 nothing is sent and the result is 1.
  int Upload(std::string localFile, std::string remoteFile, int send);
  // Uploads the folder (its last path piece) with everything below it into remoteBase.
  int UploadDirectory(std::string localFolder, std::string remoteBase, int send);

  // "d:<name>\n" for each folder and "f:<name>\n" for each file matching the pattern (a folder,
  // or a folder and a file pattern with * and ?), then "\n".
  int ListDirectory(std::string pattern, std::string* list);

  int SetAsciiMode();   // "TYPE A"; 1 whatever the server answered
  int SetBinaryMode();  // "TYPE I"; 1 whatever the server answered
  int SendCommand(std::string command);

  // Writes "<operation> failed with error <n>..." with the server's last response to the
  // debug output.
  void ReportLastError(std::string_view operation);
  // Size in characters of the text buffers for remote paths.
  void GetDefaultSize(uint32_t* size);

  int GetLastError() const { return m_LastError; }
  const std::string& GetLastResponse() const { return m_LastResponse; }

 private:
  struct Reply {
    int code = 0;
    std::string text;
  };

  bool CheckConnected();
  bool SendLine(std::string_view line);
  bool ReadReply(Reply* reply);
  // Sends `line` and reads the final reply; true when its code is in [lowest, highest].
  bool Command(std::string_view line, int lowest, int highest, Reply* reply = nullptr);
  bool CommandWithArgument(std::string_view verb, std::string_view argument, int lowest, int highest,
                           Reply* reply = nullptr);
  int OpenPassive();
  // Runs `verb argument` over a new passive data connection: `transfer` moves the data.
  template <typename Transfer>
  bool DataCommand(std::string_view type, std::string_view verb, std::string_view argument, Transfer&& transfer);
  bool ReadListing(std::string_view verb, std::string_view folder, std::string* data);
  void Fail(int error);
  void FailReply(const Reply& reply);
  void CloseControl();

  int m_Control = -1;  // control connection; -1 when none
  int m_Connected = 0;
  int m_LastError = 0;
  std::string m_LastResponse;
  std::string m_Pending;  // received control bytes not yet consumed
  int m_Features = 0;     // bit 0: the server offers MLSD
};
