// A channel for tests: keeps what the distributor hands it, in call order.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "comm/communication_manager.h"
#include "comm/fluctuation_record.h"
#include "records/qvvr_report.h"
#include "records/soe_record.h"

class CRecordingChannel : public CommunicationManager {
 public:
  struct RealData {
    const MeasureRecord* record;
    const pq_context* channelResults;
    float frequency;
  };

  void PushRealData2Comm(const MeasureRecord* record, const pq_context* channelResults, float frequency) override {
    Called("real");
    realData.push_back({record, channelResults, frequency});
  }
  void PushStatisticsData2Comm(const void* payload, const float* aggregate) override {
    Called("statistics");
    statistics.emplace_back(payload, aggregate);
  }
  void PushEvent(const SoeRecord* record) override {
    Called("event");
    events.push_back(*record);
    if (onEvent) onEvent();
  }
  void PushQvvrReport(const QvvrReport* report) override {
    Called("qvvr");
    reports.push_back(*report);
  }
  int32_t PushRecordState(int32_t eventNumber, int32_t state) override {
    Called("record state");
    recordStates.emplace_back(eventNumber, state);
    return recordStateResult;
  }
  void PushFluctuation(const FluctuationRecord* record) override {
    Called("fluctuation");
    fluctuations.push_back(*record);
  }
  void SetIdentityString(int32_t index, const std::string& text) override {
    Called("identity");
    identities.emplace_back(index, text);
  }
  int32_t EnableEventReports(int32_t flag) override {
    Called("event reports");
    eventReports.push_back(flag);
    return 1;
  }
  int32_t SetVoltageEventState(int32_t flag) override {
    Called("voltage event");
    voltageEventStates.push_back(flag);
    return 1;
  }
  void ClearSoeQueue() override { Called("clear"); }
  int32_t PushIntervalStatistics(const CStatAggregator& record) override {
    Called("interval statistics");
    intervalStatistics.push_back(&record);
    return 1;
  }

  // Operation names in call order; with `log` set, also "<name> <operation>" there.
  std::vector<std::string> calls;
  std::vector<std::string>* log = nullptr;
  std::string name;

  std::vector<RealData> realData;
  std::vector<std::pair<const void*, const float*>> statistics;
  std::vector<SoeRecord> events;
  std::function<void()> onEvent;  // called after an event was kept
  std::vector<QvvrReport> reports;
  std::vector<std::pair<int32_t, int32_t>> recordStates;
  int32_t recordStateResult = 1;
  std::vector<FluctuationRecord> fluctuations;
  std::vector<std::pair<int32_t, std::string>> identities;
  std::vector<int32_t> eventReports;
  std::vector<int32_t> voltageEventStates;
  std::vector<const CStatAggregator*> intervalStatistics;

 private:
  void Called(const char* operation) {
    calls.emplace_back(operation);
    if (log) log->push_back(name + " " + operation);
  }
};
