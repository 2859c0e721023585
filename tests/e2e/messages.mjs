// Messages the end-to-end and real-window suites paste, written once for both.

/** A valid MT900 in FIN form, with CR LF line breaks. */
export const DEBIT = [
  '{1:F01EKSBGB2MAXXX5342564575}{2:O9001953120109EKSBGB2MAXXX36271274661201091341N}{4:',
  ':20:VIWP108341201880',
  ':21:UK-1752829',
  ':25:11060212010010',
  ':32A:120109USD0,01',
  '-}',
].join('\r\n');
