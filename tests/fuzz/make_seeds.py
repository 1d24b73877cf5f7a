#!/usr/bin/env python3
"""Writes the seed inputs of both fuzz targets into corpus/. Run from anywhere."""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent


def replace_input(search: bytes, replacement: bytes, text: bytes, mode: int = 0) -> bytes:
    # [mode << 5 | search length][replacement length][search][replacement][text]
    assert len(search) < 32 and len(replacement) < 256 and mode < 8
    return bytes([mode << 5 | len(search), len(replacement)]) + search + replacement + text


def pages_input(rows: int, columns: int, web_path: bytes, width: bytes, height: bytes,
                names: list[bytes]) -> bytes:
    # [rows - 1][columns - 1][path length][width length][height length][path][width][height]
    # [names separated by '/']
    return (bytes([rows - 1, columns - 1, len(web_path), len(width), len(height)])
            + web_path + width + height + b"/".join(names))


def onepass_input(pages: int, names: list[bytes], template: bytes, rows: int = 1,
                  columns: int = 1) -> bytes:
    # [T - 1][rows - 1, columns - 1][names length][names, "/" between][template]
    joined = b"/".join(names)
    assert 1 <= pages <= 64 and 1 <= rows <= 4 and 1 <= columns <= 4 and len(joined) < 256
    return bytes([pages - 1, (rows - 1) | (columns - 1) << 2, len(joined)]) + joined + template


REPLACE = {
    "overlap_even": replace_input(b"aa", b"b", b"aaaa"),
    "overlap_odd": replace_input(b"aa", b"b", b"aaaaa"),
    "overlap_self_similar": replace_input(b"aba", b"X", b"ababababa"),
    "empty_replacement": replace_input(b"ab", b"", b"xabyababz"),
    "replacement_holds_search": replace_input(b"a", b"aa", b"banana"),
    "replacement_equals_search": replace_input(b"##NEXT##", b"##NEXT##", b"##NEXT####NEXT##"),
    "empty_search": replace_input(b"", b"zz", b"hello"),
    "empty_text": replace_input(b"x", b"y", b""),
    "search_longer_than_text": replace_input(b"abcdef", b"-", b"abc"),
    "no_match": replace_input(b"##TABLE##", b"<table>", b"##TABLE# ##table##"),
    "placeholders": replace_input(b"##TABLE##", b"<table>\r\n</table>\r\n",
                                  b"<p>##TABLE##</p>##TABLE####TABLE##"),
    "placeholder_near_miss": replace_input(b"##HEADER##", b"Page 1 of 3",
                                           b"###HEADER###HEADER####HEADER##"),
    "whole_text": replace_input(b"abc", b"xyz", b"abc"),
    "edges": replace_input(b"ab", b"[]", b"abxxab"),
    "high_and_nul_bytes": replace_input(b"\x00\xff", b"\xe9\x00", b"\xff\x00\xff\x00\xff\xfe"),
    "alias_replacement": replace_input(b"b", b"", b"abcab", mode=1),
    "alias_search": replace_input(b"", b"R", b"abab", mode=2),
}

NUMBERED = [b"p%d.gif" % i for i in range(150)]

PAGES = {
    "empty_list": pages_input(5, 5, b"av", b"32", b"40", []),
    "one_picture": pages_input(5, 5, b"av", b"32", b"40", [b"a.gif"]),
    "exactly_full_pages": pages_input(2, 3, b"/av/", b"32", b"40", NUMBERED[:12]),
    "one_over_full": pages_input(2, 3, b"av/", b"32", b"40", NUMBERED[:13]),
    "partial_last_row": pages_input(3, 4, b"/av", b"32", b"40", NUMBERED[:7]),
    "many_pages": pages_input(1, 1, b"g", b"1", b"1", NUMBERED),
    "big_pages": pages_input(10, 10, b"/", b"100", b"100", NUMBERED[:101]),
    "markup_in_names": pages_input(2, 2, b"av", b"32", b"40",
                                   [b'"q".gif', b"<b>.gif", b"a&b.gif", b"it's.gif",
                                    b"x>y.gif"]),
    "url_characters_in_names": pages_input(2, 3, b"av", b"32", b"40",
                                           [b"my pic.gif", b"100%.gif", b"#1.gif",
                                            b"%41.gif", b"?x.gif", b"a+b=c;d@e:f!.gif",
                                            b"~tilde_(1)*.gif"]),
    "high_bytes": pages_input(1, 3, b"caf\xc3\xa9", b"3\xc3\x97", b"4",
                              [b"caf\xc3\xa9.gif", b"\xff\xfe.gif", b"\xe9t\xe9.gif",
                               b"\x7f\x01\x1f.gif"]),
    "placeholders": pages_input(1, 2, b"##PAGES##", b"##HEADER##", b"##TABLE##",
                                [b"##TABLE##.gif", b"##NEXT##", b"##PREV##.gif",
                                 b"##HEADER##"]),
    "injection_in_sizes": pages_input(2, 2, b'/a"b/', b'32" onload="x', b"<script>&",
                                      [b"a.gif", b"b.gif"]),
    "empty_texts": pages_input(1, 1, b"", b"", b"", [b"a.gif", b"b.gif"]),
    "entities_in_names": pages_input(3, 3, b"&amp;", b"&lt;", b"&#39;",
                                     [b"&amp;.gif", b"&#39;.gif", b"&quot;", b"&"]),
    "nul_and_empty_pieces": pages_input(2, 2, b"av", b"32", b"40",
                                        [b"a\x00b.gif", b"", b"\x00", b"c.gif", b""]),
    "control_characters_in_sizes": pages_input(1, 1, b"a\r\nb", b"3\r\n2", b"\x00\t",
                                               [b"x.gif"]),
}


ONEPASS = {
    "every_placeholder": onepass_input(3, [b"a.gif", b"b.gif", b"c.gif"],
                                       b"<h1>##HEADER##</h1>##PAGES##<a href=\"##PREV##\">"
                                       b"<a href=\"##NEXT##\">##TABLE##"),
    "header_inside_header": onepass_input(2, [b"T"], b"##HEAD##HEADER##ER##"),
    "shared_hashes": onepass_input(5, [b"T"], b"##PREV##NEXT####NEXT##PREV##"),
    "hash_runs": onepass_input(1, [b"T"], b"####PAGES######TABLE####HEADER###"),
    "placeholders_in_names": onepass_input(12, [b"##HEADER####TABLE##", b"##PAGES##"],
                                           b"##TABLE####TABLE##", rows=2, columns=3),
    "near_misses": onepass_input(64, [], b"##HEADE##HEADER#####PREV####NEXT#"),
    "empty_template": onepass_input(1, [b"x"], b""),
    "lower_case": onepass_input(2, [b"x", b"y"], b"##header## ##Table## ##TABLE##"),
    "escaped_names": onepass_input(4, [b"&<>\"'.gif", b"a b%#.gif", b"\xe9\xff\x80"],
                                   b"<p>##TABLE##</p>", rows=2, columns=2),
}


def write(folder: str, inputs: dict[str, bytes]) -> None:
    target = HERE / "corpus" / folder
    target.mkdir(parents=True, exist_ok=True)
    for name, data in inputs.items():
        (target / f"seed_{name}").write_bytes(data)


if __name__ == "__main__":
    write("replace", REPLACE)
    write("pages", PAGES)
    write("onepass", ONEPASS)
