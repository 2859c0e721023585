// The large workspace of the interface's benchmarks, from the sample workspace and the engine's
// default fields: one history ("Large") of `entries` entries, ten days a statement with
// confirmations in between (19 a day, then the day's MT940), named by `accounts` accounts (users
// of ten), put before the sample's own environments and histories.

/** `defaults` holds the default fields of MT900, MT910 and MT940. */
export function largeWorkspace(sample, defaults, entries, accounts = 100) {
  const templateOf = (mt) => sample.templates.find((t) => t.mt === mt).name;
  const days = [];
  let id = 0;
  const start = Date.UTC(2020, 0, 1);
  for (let day = 0; id < entries; day++) {
    const date = new Date(start + day * 86_400_000).toISOString().slice(0, 10);
    const transactions = [];
    for (let i = 0; i < 19 && id < entries - 1; i++) {
      const mt = i % 2 === 0 ? 'MT900' : 'MT910';
      transactions.push({ id: id++, mt, template: templateOf(mt), fields: defaults[mt] });
    }
    transactions.push({ id: id++, mt: 'MT940', template: templateOf('MT940'), fields: defaults.MT940 });
    days.push({ date, transactions });
  }
  const users = [];
  for (let u = 0; u < accounts / 10; u++) {
    const list = [];
    for (let a = 0; a < 10; a++) list.push({ bic: 'KAVRGB20XXX', number: String(10_000_000 + u * 10 + a), currency: 'GBP', history: 'Large' });
    users.push({ name: `user ${u + 1}`, accounts: list });
  }
  return {
    ...sample,
    environments: [{ ...sample.environments[0], name: 'Large', users }, ...sample.environments],
    histories: [{ ...sample.histories[0], name: 'Large', days }, ...sample.histories],
  };
}

/** The message types whose default fields `largeWorkspace` takes. */
export const LARGE_WORKSPACE_TYPES = ['MT900', 'MT910', 'MT940'];
