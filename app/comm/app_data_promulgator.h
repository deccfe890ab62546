// The distributor between the acquisition side and the protocol channels: every distribute
// operation walks the attached channels in list order, synchronously in the caller's thread.
#pragma once

class CStatAggregator;

class AppDataPromulgator {
 public:
  // The process-wide distributor, created on first use and destroyed at exit.
  static AppDataPromulgator* GetInstance();

  // Hands a finished day of interval statistics to every channel; the record is only read.
  void DistributeIntervalStatistics(const CStatAggregator& record);
};
