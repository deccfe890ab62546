/*
 * Dispatches a request PDU by function code to a parser and a processor, then lets the parser
 * encode the result over the request. Unknown codes, parse errors and failed reads end as a
 * two-byte exception reply instead. The processor's data sits in a buffer of its own, so writing
 * the reply over the request does not disturb it.
 */
#include "MbRequestHandler.h"

#include "MbPduParser.h"
#include "MbProc.h"

namespace {

CMbRdCoilParser g_CoilParser;
CMbRdSoeParser g_SoeParser;
CMbRdInputRegParser g_InputRegParser;
CMbRdCoilProc g_CoilProc;
CMbRdSoeProc g_SoeProc;
CMbRdInputRegProc g_InputRegProc;

// The high bit marks an exception: code 4 with exception 2 gives 84 02.
uint16_t ExceptionReply(uint8_t* pdu, uint8_t functionCode, int exception) {
  pdu[0] = static_cast<uint8_t>(functionCode | 0x80);
  pdu[1] = static_cast<uint8_t>(exception);
  return 2;
}

}  // namespace

int MbProcessRequest(CMbRequestHandler* handler, uint8_t* pdu, uint16_t length, uint8_t** reply,
                     uint16_t* replyLength) {
  *reply = pdu;
  *replyLength = 0;
  const uint8_t functionCode = pdu[0];
  switch (functionCode) {
    case 1:
      handler->m_Parser = &g_CoilParser;
      handler->m_Proc = &g_CoilProc;
      break;
    case 2:
      handler->m_Parser = &g_SoeParser;
      handler->m_Proc = &g_SoeProc;
      break;
    case 4:
      handler->m_Parser = &g_InputRegParser;
      handler->m_Proc = &g_InputRegProc;
      break;
    default: *replyLength = ExceptionReply(pdu, functionCode, eMbIllegalFunction); return 1;
  }
  MbRequest request;
  const int exception = handler->m_Parser->Parse(pdu, length, &request);
  if (exception != 0) {
    *replyLength = ExceptionReply(pdu, functionCode, exception);
    return 1;
  }
  MbResult result;
  if (handler->m_Proc->GetProcResponse(request, &result) != 0) {
    // Only SOE records fail: a record the data source does not hold.
    *replyLength = ExceptionReply(pdu, functionCode, eMbIllegalDataAddress);
    return 1;
  }
  *replyLength = 1;
  // The function code is still in pdu[0], which is why the length already stands at 1.
  handler->m_Parser->Encode(result, pdu, replyLength);
  return 1;
}
