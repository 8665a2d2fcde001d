#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the shapes the exchange really sends (a 300-row candle envelope with nine texts per
row, error envelopes, an HTML error page, an instrument list), argument vectors for the flag
parser and texts with numbers for the JSON writer. Deterministic: running it again rewrites the
same files.
"""
import json
import math
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"

HTML_503 = (
    "<html>\r\n<head><title>503 Service Temporarily Unavailable</title></head>\r\n"
    "<body>\r\n<center><h1>503 Service Temporarily Unavailable</h1></center>\r\n"
    "<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n"
)
ERROR_51001 = '{"code":"51001","data":[],"msg":"Instrument ID does not exist"}'
RATE_LIMIT = '{"msg":"Too Many Requests","code":"50011"}'
NUMERIC_CODE = '{"code":404,"msg":"Not Found","data":[]}'
NULL_DATA = '{"code":"0","msg":"","data":null}'


def write(target, name, content):
    d = CORPUS / target
    d.mkdir(parents=True, exist_ok=True)
    data = content if isinstance(content, bytes) else content.encode()
    (d / name).write_bytes(data)


def fmt(x, places):
    return f"{x:.{places}f}".rstrip("0").rstrip(".")


def candle_rows(n, newest=1700000040000, step=60000):
    rows = []
    price = 41610.1
    for i in range(n):  # newest first, as the exchange sends them
        ts = newest - i * step
        o = price
        c = o * (1 + 0.002 * math.sin(i * 0.7))
        h = max(o, c) * 1.0007
        lo = min(o, c) * 0.9993
        vol = 120 + 37 * ((i * 7919) % 101)
        rows.append([str(ts), fmt(o, 1), fmt(h, 1), fmt(lo, 1), fmt(c, 1), fmt(vol, 2),
                     fmt(vol * 0.01, 4), fmt(vol * o * 0.01, 6), "1" if i else "0"])
        price = c
    return rows


def envelope(rows, code="0", msg=""):
    return json.dumps({"code": code, "msg": msg, "data": rows}, separators=(",", ":"))


def candles():
    t = "fuzz_candles"
    write(t, "envelope_300_rows.json", envelope(candle_rows(300)))
    write(t, "envelope_80_rows.json", envelope(candle_rows(80)))
    odd = candle_rows(6)
    odd[1] = odd[1][:5]                      # too short: skipped
    odd[2][5] = "n/a"                         # volume not a number: dropped
    odd[3][0] = "1700000040000.5"             # open time with a point: dropped
    odd[4] = [None] + odd[4][1:]              # null reads as empty text
    body = envelope(odd).replace('"data":[', '"data":[null,[],')
    write(t, "odd_rows.json", body)
    lengths = [row[:n] for n, row in enumerate(candle_rows(10))]  # 0 to 9 texts
    write(t, "short_rows.json", envelope(lengths + [[]] * 6))
    write(t, "error_51001.json", ERROR_51001)
    write(t, "rate_limit_50011.json", RATE_LIMIT)
    write(t, "numeric_code.json", NUMERIC_CODE)
    write(t, "null_data.json", NULL_DATA)
    write(t, "html_503.html", HTML_503)
    write(t, "trailing_text.json", envelope(candle_rows(2)) + "\n<html>trailing")


INSTRUMENTS = [
    {"alias": "", "baseCcy": "", "category": "1", "ctMult": "1", "ctType": "linear",
     "ctVal": "0.01", "ctValCcy": "BTC", "expTime": "", "instFamily": "BTC-USDT",
     "instId": "BTC-USDT-SWAP", "instType": "SWAP", "lever": "100", "listTime": "1573557408000",
     "lotSz": "0.01", "maxLmtSz": "100000000", "maxMktSz": "12000", "minSz": "0.01",
     "optType": "", "quoteCcy": "", "settleCcy": "USDT", "state": "live", "stk": "",
     "tickSz": "0.1", "uly": "BTC-USDT", "ruleType": "normal",
     "tradeQuoteCcyList": ["USDT"], "auctionEndTime": ""},
    {"ctType": "inverse", "ctVal": "100", "ctValCcy": "USD", "instId": "BTC-USD-SWAP",
     "instType": "SWAP", "settleCcy": "BTC", "state": "live", "tickSz": "0.1"},
    {"ctType": "linear", "instId": "ETH-USDT-SWAP", "settleCcy": "USDT", "state": "suspend"},
    {"ctType": "linear", "instId": "ADA-USDT-SWAP", "settleCcy": "USDT", "state": "live",
     "lever": "75", "extra": {"nested": [1, 2.5, True, None, {"k": "v"}]}},
    {"ctType": "linear", "instId": "NEW-USDT-SWAP", "settleCcy": "USDT", "state": "preopen"},
]


def instruments():
    t = "fuzz_instruments"
    write(t, "instruments.json",
          json.dumps({"code": "0", "data": INSTRUMENTS, "msg": ""}, separators=(",", ":")))
    write(t, "instruments_null_entry.json",
          '{"code":"0","msg":"","data":[null,{"instId":null,"state":"live"},{}]}')
    write(t, "error_51001.json", ERROR_51001)
    write(t, "rate_limit_50011.json", RATE_LIMIT)
    write(t, "numeric_code.json", NUMERIC_CODE)
    write(t, "null_data.json", NULL_DATA)
    write(t, "html_503.html", HTML_503)


def candle_row():
    t = "fuzz_candle_row"
    for i, row in enumerate(candle_rows(3)):
        write(t, f"exchange_row_{i}.txt", ",".join(row))
    write(t, "extremes.txt", "-9223372036854775808,1.7976931348623157e308,4.9e-324,"
          "2.4703282292062327e-324,-0.0,1e-400,+.5e+3,5.,0001.0000")
    write(t, "refused.txt", "1e3,0x1p3,inf,nan, 1,1e,1e+,--1,1_000,1.2.3,9223372036854775808")


def flags():
    t = "fuzz_flags"
    vectors = {
        "shards.argv": ["-shard", "2", "-shards", "4", "-max-symbols=10"],
        "long_forms.argv": ["--out=sweep.jsonl", "--trades-out", "trades.jsonl", "--shards=0x10"],
        "prefixes.argv": ["-shard=010", "-shards=0b101", "-max-symbols=0o17", "-shard=-0X7f"],
        "stop.argv": ["-shard", "1", "--", "-shards", "x"],
        "not_a_flag.argv": ["-out", "-weird", "file", "-shard", "2"],
        "help.argv": ["-h"],
        "help_long.argv": ["--help"],
        "undefined.argv": ["-nope=1"],
        "missing_value.argv": ["-shard"],
        "range.argv": ["-shard=9223372036854775807", "-shards=-9223372036854775808",
                       "-max-symbols=99999999999999999999"],
        "empty_trades.argv": ["-trades-out=", "-out", "a=b"],
    }
    for name, argv in vectors.items():
        write(t, name, "\0".join(argv))


def number_tail(numbers, ints):
    # FuzzedDataProvider reads integers from the end of the input: the first value read is the
    # last eight bytes, little-endian.
    tail = b""
    for v in reversed(ints):
        tail += struct.pack("<q", v)
    for v in reversed(numbers):
        tail += struct.pack("<d", v)
    return tail


def json_writer():
    t = "fuzz_json_writer"
    sep = b"\\\n"  # ends one random-length string
    texts = [
        b"2026-12-15T04:41:31+08:00", b"host<&>name", b"okx_public", b"BTC-USDT-SWAP", b"1h",
        b"strategy1_refined",
        b"http 404 <html>\"quoted\" & back\\\\slash\ttab\x01\x1f\x7f",
    ]
    numbers = [0.05, 1.2e-7, 1e-6, 1e21, 15.0, -0.0]
    write(t, "records.bin", sep.join(texts) + sep + number_tail(numbers, [300, 3, 2, 1]))
    utf8 = [
        "caf\u00e9 \u20ac \U0001f600 \u2028\u2029 \ufffd".encode(),
        b"\xff\xfe\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80",  # invalid bytes
        b"\xe2\x82 \xf0\x9f\x98 \xc3",  # sequences cut short
    ]
    numbers = [5e-324, 1.7976931348623157e308, 0.1 + 0.2, -123456789012345680000.0, 1e-7,
               0.000001]
    write(t, "utf8.bin", sep.join(utf8) + sep + number_tail(numbers, [-1, 2**63 - 1, -2**63, 0]))
    numbers = [float("nan"), float("inf"), -float("inf"), 0.0, 100.0, 2.5]
    write(t, "not_finite.bin", b"x" + sep + number_tail(numbers, [0, 0, 0, 0]))


def main():
    candles()
    instruments()
    candle_row()
    flags()
    json_writer()


if __name__ == "__main__":
    main()
