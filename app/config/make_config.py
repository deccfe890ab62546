#!/usr/bin/python3
"""Writes the default device configuration that ships with the instrument.

The INI files are UTF-16LE with byte-order mark and CR LF line ends (written with Python's
codecs module); device.icd is UTF-8. Run from any folder: the files land beside this script.

Defaults describe a three-phase four-wire 10 kV feeder measured through 10000/100 V voltage
and 600/5 A current transformers, 50 Hz.
"""
import codecs
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write_ini(name, sections):
    lines = []
    for section, keys in sections:
        lines.append("[%s]" % section)
        lines.extend("%s=%s" % kv for kv in keys)
    text = "\r\n".join(lines) + "\r\n"
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(codecs.BOM_UTF16_LE + text.encode("utf-16-le"))


def two(v):
    return "%.2f" % v


TKPQCFG = [
    ("SysInfor", [
        ("SerialBand", "9600"), ("SerialBand2", "9600"),
        ("PT", "20.00"), ("CT", "2.00"), ("I", "5.00"), ("ST", "3"),
        ("minVA", "100.00"), ("StoreT", "1"), ("pt_n", "100.00"), ("ct_n", "120.00"),
        ("enableExtZeroComponent", "0"), ("pwrUpTime", "0"),
        ("BWL", "4"), ("EWL", "4"), ("monitorName", "KX420"),
    ]),
    ("RecordWaveInfor", [
        ("TouchEnable", "0"), ("TouchEventId", "0,0,0,0,0,0,0,0,0"),
        ("RelayEnable", "0"), ("RelayEventId", "0,0,0,0"),
    ]),
    ("relayParam", [
        ("steadyEventList1", ",".join(["0"] * 11)), ("actionType1", "0"),
        ("steadyEventList2", ",".join(["0"] * 11)), ("actionType2", "0"),
    ]),
    ("FixedInfor", [("eleOver", "120.00"), ("eleSecRate", "1.00")]),
    ("SysCfgParam", [
        ("recordCycle", "1"), ("volRmsLimitOfIgnoredEvent", "5.00"),
        ("curRmsLimitOfIgnoredEvent", "0.50"), ("whereRMSParam", "1"),
    ]),
    ("Alarminfo", [
        ("curThdOffLimitThreshold", "5.00"), ("curNgUnbalanceThreshold", "4.00"),
        ("longInterruptTime", "3"), ("volOddHarmRatioThreshold", "4.00"),
        ("volEvenHarmRatioThreshold", "2.00"), ("overCurThreshold", "120.00"),
        ("deviationThreshold", "7.00"),
    ]),
    ("Time", [
        ("RmsTime", "3"), ("HarmTime", "3"), ("PowerTime", "3"), ("SeqTime", "3"),
        ("FreqTime", "10"), ("PstTime", "600"), ("PltTime", "7200"),
    ]),
    ("QWNewPARAM", [
        ("isOpenDataChange", "0"), ("mDataChangerate", "5.00"), ("mMaxNumRcd", "200"),
        ("mExclTmms", "0"), ("mStoRte", "6400"), ("RcdMod", "0"), ("FltNumber", "0"),
    ]),
    # ConnectType is the wiring code of the three-phase four-wire wye (0x32).
    ("Dsp", [("DataType", "0"), ("ConnectType", "50"), ("ReturnTime", "1"), ("frequency", "50")]),
    ("WireConnectType", [("Category", "4"), ("SubConnectType", "1"), ("PhyConnect", "0")]),
    ("ModbusConfig", [("Enable", "0"), ("ComPort", "2"), ("PellanAdress", "1")]),
    ("LLN0INFO", [
        ("corpName", "KX电力"), ("subCorpName", "KX供电公司"), ("stationName", "110kV示范变电站"),
        ("stationV", "110kV"), ("busName", "10kV I段母线"), ("pointName", "10kV 1号进线"),
        ("pointV", "10kV"), ("sapID", "1"), ("monitorID", "KX420-0001"),
        ("dateInstall", "2026-01-01"), ("ipAddress1", "192.168.1.100"),
        ("macAddress1", "00-1A-2B-3C-4D-01"), ("ipAddress2", "192.168.2.100"),
        ("macAddress2", "00-1A-2B-3C-4D-02"), ("portNo", "102"),
    ]),
    ("Comtrade", [
        ("IEDName", "KX420"), ("LDName", "PQM"), ("stationName", "KX420"),
        ("recDevId", "KX420"), ("revYear", "1999"), ("analogChannelsNum", "6"),
        ("IF", "50.00"), ("nRates", "1"), ("sampleRates", "6400"), ("dataFileType", "BINARY"),
        ("timemult", "1.00"), ("volChannelUnit", "V"), ("curChannelUnit", "A"),
        ("ReViewWaveCount", "10"),
    ]),
    ("DCPARAM", [(k, "0") for k in
                 ("volA", "volB", "volC", "volN", "curA", "curB", "curC", "curN")]),
    ("RMSPARAM", [(k, "1.00") for k in ("volA", "volB", "volC", "curA", "curB", "curC")]),
    ("GPSTiming", [("DefaultTimingType", "1"), ("GetGpsTimeInterval", "3600"),
                   ("GPSSerialPort", "1")]),
    ("SERVERIPADDRESS", [("SERVERIPADDRESS", "192.168.1.1"), ("SERVERPORT", "123")]),
    ("LAN1", [("DriverDirectory", "DM9CE1")]),
    ("LAN2", [("DriverDirectory", "DM9CE2")]),
]

# Harmonic current limits (A) of GB/T 14549 for 10 kV at 100 MVA reference short-circuit
# capacity, orders 2-25; higher orders fall off as 1/h from order 24 (even) or 25 (odd).
CUR_LIMITS = [26, 20, 13, 20, 8.5, 15, 6.4, 6.8, 5.1, 9.3, 4.3, 7.9, 3.7, 4.1, 3.2, 6.0, 2.8,
              5.4, 2.6, 2.9, 2.3, 4.5, 2.1, 4.1]


def cur_limit(order):
    if order <= 25:
        return CUR_LIMITS[order - 2]
    base = 24 if order % 2 == 0 else 25
    return round(CUR_LIMITS[base - 2] * base / order, 2)


U_PRIMARY = 57.74 * 100   # nominal phase voltage, primary
I_PRIMARY = 5.0 * 120     # nominal current, primary


def group_values():
    v = [("PtRatio", 100), ("CtRatio", 120), ("NomVoltage", 10), ("StandVol", 57.74),
         ("VolClass", 2), ("PstLmt", 1.0), ("PltLmt", 0.8), ("FlucLmt", 4.0), ("ThdVLmt", 5.0)]
    v += [("H%dVLmt" % h, 4.0 if h % 2 else 2.0) for h in range(2, 51)]
    v += [("H%dALmt" % h, cur_limit(h)) for h in range(2, 51)]
    v += [("VDevUpLmt", 7.0), ("VDevLoLmt", -10.0), ("HzDevUpLmt", 0.2), ("HzDevLoLmt", -0.2),
          ("ImbNgVLmt", 4.0), ("RmsVUpLmt", U_PRIMARY * 1.1), ("RmsVLoLmt", U_PRIMARY * 0.9),
          ("RmsAUpLmt", I_PRIMARY * 1.2), ("RmsALoLmt", 0.0), ("RmsVDifLmt", 0.1),
          ("RmsADifLmt", 0.2), ("DipStrVal", 90.0), ("SwlStrVal", 110.0), ("IntrStrVal", 10.0),
          ("PreTmms", 40), ("PstTmms", 40), ("MaxNumRcd", 200), ("ExclTmms", 0),
          ("RcdMod", 0), ("StoRte", 6400)]
    assert len(v) == 127
    return [(k, two(x)) for k, x in v]


GROUP_NUM = 4

SETTINGROUP = [("commom", [("GroupNum", str(GROUP_NUM)), ("SGCount", "127"), ("ActNo", "1")])]
SETTINGROUP += [("SettingGroup%d" % n, group_values()) for n in range(1, GROUP_NUM + 1)]

PROTOCOL = [("protocol", [("IEC61850", "1")])]

DEVICE_ICD = """<?xml version="1.0" encoding="UTF-8"?>
<SCL xmlns="http://www.iec.ch/61850/2003/SCL" version="2007" revision="B">
  <Header id="KX420" version="1.0" revision="1" toolID="KX420" nameStructure="IEDName"/>
  <IED name="KX420" type="PQMonitor" manufacturer="KX" configVersion="1.0">
    <Services>
      <GetDirectory/>
      <GetDataObjectDefinition/>
      <GetDataSetValue/>
      <ConfDataSet max="8" maxAttributes="64"/>
      <ReadWrite/>
      <ConfReportControl max="8"/>
      <GetCBValues/>
      <ReportSettings cbName="Conf" datSet="Conf" rptID="Dyn" optFields="Dyn" bufTime="Dyn" trgOps="Dyn" intgPd="Dyn"/>
      <GSESettings cbName="Conf" datSet="Conf" appID="Conf"/>
      <ConfLNs fixPrefix="true" fixLnInst="true"/>
      <SettingGroups>
        <SGEdit/>
        <ConfSG/>
      </SettingGroups>
      <FileHandling/>
    </Services>
    <AccessPoint name="S1">
      <Server>
        <Authentication none="true"/>
        <LDevice inst="PQM" desc="电能质量监测">
          <LN0 lnClass="LLN0" inst="" lnType="KX_LLN0">
            <SettingControl numOfSGs="4" actSG="1"/>
          </LN0>
          <LN lnClass="LPHD" inst="1" lnType="KX_LPHD"/>
          <LN lnClass="MMXU" inst="1" lnType="KX_MMXU" desc="测量值"/>
          <LN lnClass="QVVR" inst="1" lnType="KX_QVVR" desc="电压暂变事件"/>
        </LDevice>
      </Server>
    </AccessPoint>
  </IED>
  <DataTypeTemplates>
    <LNodeType id="KX_LLN0" lnClass="LLN0">
      <DO name="Mod" type="KX_INC_Mod"/>
      <DO name="Beh" type="KX_INS_Beh"/>
      <DO name="Health" type="KX_INS_Beh"/>
      <DO name="NamPlt" type="KX_LPL"/>
    </LNodeType>
    <LNodeType id="KX_LPHD" lnClass="LPHD">
      <DO name="PhyNam" type="KX_DPL"/>
      <DO name="PhyHealth" type="KX_INS_Beh"/>
      <DO name="Proxy" type="KX_SPS"/>
    </LNodeType>
    <LNodeType id="KX_MMXU" lnClass="MMXU">
      <DO name="Beh" type="KX_INS_Beh"/>
      <DO name="Hz" type="KX_MV"/>
      <DO name="PhV" type="KX_WYE"/>
      <DO name="A" type="KX_WYE"/>
    </LNodeType>
    <LNodeType id="KX_QVVR" lnClass="QVVR">
      <DO name="Beh" type="KX_INS_Beh"/>
      <DO name="VarStr" type="KX_SPS"/>
    </LNodeType>
    <DOType id="KX_INC_Mod" cdc="INC">
      <DA name="stVal" bType="Enum" type="Mod" fc="ST"/>
      <DA name="q" bType="Quality" fc="ST"/>
      <DA name="t" bType="Timestamp" fc="ST"/>
      <DA name="ctlModel" bType="Enum" type="ctlModel" fc="CF"/>
    </DOType>
    <DOType id="KX_INS_Beh" cdc="INS">
      <DA name="stVal" bType="Enum" type="Beh" fc="ST"/>
      <DA name="q" bType="Quality" fc="ST"/>
      <DA name="t" bType="Timestamp" fc="ST"/>
    </DOType>
    <DOType id="KX_SPS" cdc="SPS">
      <DA name="stVal" bType="BOOLEAN" fc="ST"/>
      <DA name="q" bType="Quality" fc="ST"/>
      <DA name="t" bType="Timestamp" fc="ST"/>
    </DOType>
    <DOType id="KX_LPL" cdc="LPL">
      <DA name="vendor" bType="VisString255" fc="DC"/>
      <DA name="swRev" bType="VisString255" fc="DC"/>
    </DOType>
    <DOType id="KX_DPL" cdc="DPL">
      <DA name="vendor" bType="VisString255" fc="DC"/>
    </DOType>
    <DOType id="KX_MV" cdc="MV">
      <DA name="mag" bType="Struct" type="KX_AnalogueValue" fc="MX"/>
      <DA name="q" bType="Quality" fc="MX"/>
      <DA name="t" bType="Timestamp" fc="MX"/>
    </DOType>
    <DOType id="KX_CMV" cdc="CMV">
      <DA name="cVal" bType="Struct" type="KX_Vector" fc="MX"/>
      <DA name="q" bType="Quality" fc="MX"/>
      <DA name="t" bType="Timestamp" fc="MX"/>
    </DOType>
    <DOType id="KX_WYE" cdc="WYE">
      <SDO name="phsA" type="KX_CMV"/>
      <SDO name="phsB" type="KX_CMV"/>
      <SDO name="phsC" type="KX_CMV"/>
    </DOType>
    <DAType id="KX_AnalogueValue">
      <BDA name="f" bType="FLOAT32"/>
    </DAType>
    <DAType id="KX_Vector">
      <BDA name="mag" bType="Struct" type="KX_AnalogueValue"/>
    </DAType>
    <EnumType id="Mod">
      <EnumVal ord="1">on</EnumVal>
      <EnumVal ord="2">blocked</EnumVal>
      <EnumVal ord="3">test</EnumVal>
      <EnumVal ord="4">test/blocked</EnumVal>
      <EnumVal ord="5">off</EnumVal>
    </EnumType>
    <EnumType id="Beh">
      <EnumVal ord="1">on</EnumVal>
      <EnumVal ord="2">blocked</EnumVal>
      <EnumVal ord="3">test</EnumVal>
      <EnumVal ord="4">test/blocked</EnumVal>
      <EnumVal ord="5">off</EnumVal>
    </EnumType>
    <EnumType id="ctlModel">
      <EnumVal ord="0">status-only</EnumVal>
    </EnumType>
  </DataTypeTemplates>
</SCL>
"""


# velkor.model: the IEC 61850 plug-in's data model in the stack's model-file format. Every
# addressed object has a "cfg Bind <address> <source>" line naming the image position it shows.
IDENTITY_KEYS = [k for k, _ in dict(TKPQCFG)["LLN0INFO"]]
PHASES = ("phsA", "phsB", "phsC")
STATE_COUNT = 121


def velkor_model():
    objs, binds = [], []

    def obj(ref, fc, typ, source):
        addr = "A%d" % len(binds)
        objs.append("obj PQM %s %s %s %s" % (ref, fc, typ, addr))
        binds.append("cfg Bind %s %s" % (addr, source))

    def mv(ref, block, index):
        obj(ref, "MX", "FLOAT32", "block %d %d" % (block, index))

    def header(ln, do, block):
        obj("%s.%s.q" % (ln, do), "MX", "Quality", "quality %d" % block)
        obj("%s.%s.t" % (ln, do), "MX", "Timestamp", "time %d" % block)

    for ln in ("LLN0", "LPHD1", "MMXU1", "MSQI1", "MSTA1", "MFLK1", "QVVR1", "GGIO1", "RDRE1"):
        obj(ln + ".Beh.stVal", "ST", "Enum", "const 1")  # on
    obj("LLN0.NamPlt.vendor", "DC", "VisString255", "identity 0")
    for n, key in enumerate(IDENTITY_KEYS):
        obj("LLN0.DevInfo.%s" % key, "DC", "VisString255", "identity %d" % n)
    obj("LPHD1.PhyNam.vendor", "DC", "VisString255", "identity 0")
    obj("LPHD1.PhyNam.location", "DC", "VisString255", "identity 5")
    obj("LPHD1.PhyNam.serNum", "DC", "VisString255", "identity 8")
    # Real-time values (kV, A, kW, kvar, kVA, Hz, percent) with the real-time header.
    mv("MMXU1.Hz.mag.f", 0, 38)
    header("MMXU1", "Hz", 0)
    for p, phs in enumerate(PHASES):
        mv("MMXU1.PhV.%s.cVal.mag.f" % phs, 0, p)
        mv("MMXU1.PPV.%s.cVal.mag.f" % phs, 0, 6 + p)
        mv("MMXU1.A.%s.cVal.mag.f" % phs, 0, 12 + p)
        mv("MMXU1.W.%s.cVal.mag.f" % phs, 0, 18 + p)
        mv("MMXU1.PF.%s.cVal.mag.f" % phs, 0, 27 + p)
    for do, index in (("TotW", 33), ("TotVAr", 34), ("TotVA", 35), ("TotPF", 36)):
        mv("MMXU1.%s.mag.f" % do, 0, index)
    for do, index in (("SeqV.c1", 1417), ("SeqV.c2", 1418), ("SeqV.c3", 1419), ("ImbNgV", 1423),
                      ("ImbZroV", 1424), ("ImbNgA", 1425), ("ImbZroA", 1426)):
        mv("MSQI1.%s.mag.f" % do, 0, index)
    # Interval statistics: blocks 1 (maximum), 2 (mean), 3 (minimum).
    for block, kind in ((1, "Max"), (2, "Av"), (3, "Min")):
        mv("MSTA1.%sHz.mag.f" % kind, block, 38)
        for p, phs in enumerate(PHASES):
            mv("MSTA1.%sPhV.%s.cVal.mag.f" % (kind, phs), block, p)
    header("MSTA1", "AvHz", 2)
    # Flicker from the fluctuation record (words 3..5 Pst, 6..8 Plt).
    for p, phs in enumerate(PHASES):
        obj("MFLK1.PhPst.%s.cVal.mag.f" % phs, "MX", "FLOAT32", "fluct %d" % (3 + p))
        obj("MFLK1.PhPlt.%s.cVal.mag.f" % phs, "MX", "FLOAT32", "fluct %d" % (6 + p))
    # Voltage events: the last report, and the thresholds of the setting groups.
    obj("QVVR1.VarStr.stVal", "ST", "BOOLEAN", "qvvr state")
    obj("QVVR1.VarStr.t", "ST", "Timestamp", "qvvr time")
    obj("QVVR1.VVa.mag.f", "MX", "FLOAT32", "qvvr magnitude")
    obj("QVVR1.VVTm.mag.f", "MX", "FLOAT32", "qvvr duration")
    for do, key in (("DipStrVal", "DipStrVal"), ("SwlStrVal", "SwlStrVal"), ("IntrStrVal", "IntrStrVal")):
        obj("QVVR1.%s.setMag.f" % do, "SG", "FLOAT32", "setting %s" % key)
    # One indication per state entry, with the time of its last event.
    for k in range(STATE_COUNT):
        obj("GGIO1.Ind%d.stVal" % (k + 1), "ST", "BOOLEAN", "state %d" % k)
        obj("GGIO1.Ind%d.t" % (k + 1), "ST", "Timestamp", "statetime %d" % k)
    # Waveform recording: its state, its event record number and the start/stop control.
    obj("RDRE1.RcdStr.stVal", "ST", "BOOLEAN", "record running")
    obj("RDRE1.FltNum.stVal", "ST", "INT32", "record number")
    obj("RDRE1.RcdTrg.Oper.ctlVal", "CO", "BOOLEAN", "control record")
    head = ["# The data model of the IEC 61850 plug-in Velkor, written by make_config.py.",
            "ied %s" % dict(TKPQCFG)["Comtrade"][0][1], "ld PQM %d 1" % GROUP_NUM]
    return "\n".join(head + objs + binds) + "\n"


def main():
    write_ini("TKPQCfg.ini", TKPQCFG)
    write_ini("settingroup.ini", SETTINGROUP)
    write_ini("protocol.ini", PROTOCOL)
    with open(os.path.join(HERE, "device.icd"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write(DEVICE_ICD)
    with open(os.path.join(HERE, "velkor.model"), "w", encoding="utf-8") as f:
        f.write(velkor_model())


if __name__ == "__main__":
    main()
