// Turns one request PDU into its reply PDU, built in place of the request.
#pragma once
#include <cstdint>

class CMbPduParser;
class CMbProc;

class CMbRequestHandler {
 public:
  // The parser and processor of the request in hand.
  CMbPduParser* m_Parser = nullptr;
  CMbProc* m_Proc = nullptr;
};

// Always 1; `*reply` = `pdu`, which then holds the normal or the exception reply.
int MbProcessRequest(CMbRequestHandler* handler, uint8_t* pdu, uint16_t length, uint8_t** reply, uint16_t* replyLength);
