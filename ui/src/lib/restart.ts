// When the window's web process ends (a crash, too little memory), the shell loads the interface
// again and names the reason in the address, `?restarted=crashed`. The workspace then comes back
// as it was last saved; this module words the notice that tells the user so, and what lived only
// in the ended process.

const CAUSES: Record<string, string> = {
  crashed: 'crashed',
  memory: 'ran out of memory',
  ended: 'was ended',
};

/** The notice for a start after the web process ended, from the page's query; none for a first start. */
export function restartNotice(search: string): string | undefined {
  const reason = new URLSearchParams(search).get('restarted');
  if (reason === null) return undefined;
  const cause = Object.hasOwn(CAUSES, reason) ? CAUSES[reason] : CAUSES.ended;
  return (
    `Quorvane's page stopped (its web process ${cause}) and was loaded again with the workspace as last saved. ` +
    'What had not been saved yet is lost: changes made in the last seconds before it stopped, and any message ' +
    'open in the Message Editor. Check your latest changes.'
  );
}
