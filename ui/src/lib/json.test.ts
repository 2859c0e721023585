import { describe, expect, it } from 'vitest';
import { jsonArrayItemTexts, jsonArrayPieceItems, parseJson, RawJson, stringifyJson } from './json';

describe('lossless JSON', () => {
  it('reads integers beyond 2^53 - 1 exactly and writes them back unchanged', () => {
    const text = '{"id":18446744073709551615,"seed":9007199254740993,"small":42,"neg":-9007199254740993}';
    const value = parseJson(text) as Record<string, unknown>;
    expect(value.id).toBe(18446744073709551615n);
    expect(value.seed).toBe(9007199254740993n);
    expect(value.small).toBe(42);
    expect(value.neg).toBe(-9007199254740993n);
    expect(stringifyJson(value)).toBe(text);
  });

  it('leaves safe integers, decimals and long digit strings alone', () => {
    const text =
      '{"a":9007199254740991,"b":"12345678901234567890","c":1.5e300,"d":[0,-0.25],"e":null,' +
      '"f":12345678901234567890.5,"g":-1e-12345678901234567,"h":"x\\"12345678901234567890","i":2E+12345678901234567,"j":[1]}';
    const value = parseJson(text);
    expect(value).toEqual(JSON.parse(text));
    expect(stringifyJson(value)).toBe(JSON.stringify(JSON.parse(text)));
  });

  it('reads strings with escapes and tricky keys in the slow path too', () => {
    const text = '{"__proto__":1,"q\\"u":"a\\\\\\"b\\u00e9\\n","big":[12345678901234567890]}';
    const value = parseJson(text) as Record<string, unknown>;
    expect(Object.keys(value)).toEqual(['__proto__', 'q"u', 'big']);
    expect(value['q"u']).toBe('a\\"bé\n');
    expect(stringifyJson(value)).toBe(text.replace('\\u00e9', 'é'));
  });

  it('rejects broken text', () => {
    for (const bad of ['{"a":12345678901234567890', '[12345678901234567890,]', '[12345678901234567890] x', '[01234567890123456789]']) {
      expect(() => parseJson(bad)).toThrow(SyntaxError);
    }
  });

  it('writes raw JSON text in place and keeps indentation', () => {
    expect(stringifyJson({ w: new RawJson('{"x":[1,2]}') })).toBe('{"w":{"x":[1,2]}}');
    expect(stringifyJson({ a: 1n, b: [2] }, 2)).toBe('{\n  "a": 1,\n  "b": [\n    2\n  ]\n}');
    // Raw texts and big integers at either end and side by side.
    expect(stringifyJson(new RawJson('[1]'))).toBe('[1]');
    expect(stringifyJson([1n, new RawJson('"x"'), 'y', new RawJson('{}'), 2n])).toBe('[1,"x","y",{},2]');
  });

  it('does not mistake a string for a marker', () => {
    const value = { s: '\u0000abc:0', n: 12345678901234567890n };
    expect(parseJson(stringifyJson(value))).toEqual(value);
  });
});

describe('array items', () => {
  it.each([
    ['[]', []],
    [' [ ] ', []],
    ['[1]', ['1']],
    ['[18446744073709551615,-2.5e3,true,null]', ['18446744073709551615', '-2.5e3', 'true', 'null']],
    ['[ {"a":"],[{"}, [1,[2]] , "x\\"]\\\\" ]', ['{"a":"],[{"}', '[1,[2]]', '"x\\"]\\\\"']],
    ['[{"text":"{1:F01}\\r\\n","issues":[{"field":3}]},{"n":{}}]', ['{"text":"{1:F01}\\r\\n","issues":[{"field":3}]}', '{"n":{}}']],
  ])('cuts %s into its elements unread', (text, items) => {
    expect([...jsonArrayItemTexts(text)]).toEqual(items);
    // Each element reads as it reads within the whole.
    expect([...jsonArrayItemTexts(text)].map((item) => parseJson(item))).toEqual(parseJson(text));
  });

  it.each(['{"a":[1]}', '', '[1 2]', '[1,'])('refuses %j, which is no array', (text) => {
    expect(() => [...jsonArrayItemTexts(text)]).toThrow(SyntaxError);
  });
});

describe('array items of a text in pieces', () => {
  /** Every way of cutting `text` in two and in three (the cuts `step` apart, plus every single place). */
  function cuts(text: string, step = 1): string[][] {
    const ways: string[][] = [[text]];
    for (let a = 1; a < text.length; a++) {
      ways.push([text.slice(0, a), text.slice(a)]);
      for (let b = a + 1; b < text.length; b += step) ways.push([text.slice(0, a), text.slice(a, b), text.slice(b)]);
    }
    return ways;
  }
  // Escapes, quotes and brackets inside strings, runs of backslashes, nesting, spaces around
  // elements and astral characters: each cut may fall anywhere in them.
  it.each([
    '[]',
    ' [ 1 , "a" ] ',
    '[ {"a":"],[{"}, [1,[2]] , "x\\"]\\\\" ]',
    '[{"text":"{1:F01}\\r\\n","issues":[{"field":3}]},{"n":{}}]',
    '["\\\\","\\"",  "\\\\\\"" ,"😀é",18446744073709551615]',
  ])('cuts %s into the elements the whole text has, wherever it is cut', (text) => {
    const whole = [...jsonArrayItemTexts(text)];
    expect(whole.map((item) => parseJson(item))).toEqual(parseJson(text));
    for (const pieces of cuts(text)) expect([...jsonArrayPieceItems(pieces)]).toEqual(whole);
  });

  it.each(['{"a":[1]}', '', '[1 2', '[1,', '[1,]', '[,1]', '[1] 2', '["a'])('refuses %j, wherever it is cut', (text) => {
    for (const pieces of cuts(text)) expect(() => [...jsonArrayPieceItems(pieces)]).toThrow(SyntaxError);
  });
});
