// The Create from template dialog's choices: a message type and one of its templates (or none).

export const NO_TEMPLATE_LABEL = '(mandatory fields only)';

export interface TemplateChoice {
  mt: string;
  template: string;
}

export function initialChoice(): TemplateChoice {
  return { mt: 'MT940', template: '' };
}

/** A new message type starts without a template, so OK never sends another type's tags. */
export function chooseType(choice: TemplateChoice, mt: string): TemplateChoice {
  return mt === choice.mt ? choice : { mt, template: '' };
}
